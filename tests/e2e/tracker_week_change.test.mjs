// A change of week rewrites the cells whose look differs between the two weeks, every one of them and no
// other, in the same cell elements: what a cell shows (class, tooltip, text, selected) is read from the
// page before and after, and compared with the cells the change wrote to.
import { withApp, assert } from "./harness.mjs";
import { call } from "./native_calls.mjs";

// Entries of this week and the next, by column and slot. The same place holds another text in the next
// week, and the same text; one entry leaves and one comes.
const thisWeek = [[0, 36, "Alpha"], [1, 40, "Same"], [3, 44, "Gone"]];
const nextWeek = [[0, 36, "Beta"], [1, 40, "Same"], [2, 50, "New"]];
const position = ([column, slot]) => String(column * 96 + slot);

const looks = (app) =>
  app.exec(`return Object.fromEntries([...document.querySelectorAll(".wc-cell")].map((cell) =>
    [cell.dataset.cell, [cell.className, cell.title, cell.textContent, cell.getAttribute("aria-selected")].join(" | ")]))`);

await withApp({}, async (app) => {
  await app.waitFor(".wc-rows .wc-cell");
  await app.waitUntil(`return document.querySelector("main").getAttribute("aria-busy") === "false"`);
  await app.clickButton("Agree");
  await app.clickButton("Client Work A");
  await app.waitUntil(`return document.querySelector(".wc-project-cell").textContent === "Client Work A"`);
  const { days } = (await call(app, "tracker.open")).result.week;
  const dayAfter = (day, count) => new Date(Date.parse(`${day}T00:00:00Z`) + count * 86_400_000).toISOString().slice(0, 10);
  for (const [week, entries] of [[0, thisWeek], [7, nextWeek]]) {
    for (const [column, slot, description] of entries) {
      const saved = await call(app, "tracker.saveCells", { cells: [`${dayAfter(days[0], week + column)}|${slot}`], description });
      assert.ok(saved.ok, saved.error);
    }
  }
  // The page shows this week again from the store.
  await app.clickButton("Next Week");
  await app.clickButton("Previous Week");
  await app.waitUntil(`return document.querySelector('[data-cell="${position(thisWeek[2])}"]').textContent === "Gone"`);
  const before = await looks(app);

  await app.exec(`
    window.__cells = [...document.querySelectorAll(".wc-cell")];
    window.__written = new Set();
    new MutationObserver((changes) => {
      for (const change of changes) {
        const node = change.target.nodeType === 1 ? change.target : change.target.parentElement;
        window.__written.add(node.closest(".wc-cell")?.dataset.cell ?? "not a cell");
      }
    }).observe(document.querySelector(".wc-rows"), { attributes: true, childList: true, characterData: true, subtree: true });`);
  await app.clickButton("Next Week");
  await app.waitUntil(`return document.querySelector('[data-cell="${position(nextWeek[2])}"]').textContent === "New"`);
  const after = await looks(app);

  const differing = Object.keys(after).filter((cell) => after[cell] !== before[cell]).sort();
  const written = (await app.exec("return [...window.__written]")).sort();
  assert.deepEqual(written, differing, "the change wrote to exactly the cells that look different");
  for (const entry of [thisWeek[0], thisWeek[2], nextWeek[2]]) assert.ok(differing.includes(position(entry)), position(entry));
  assert.ok(
    await app.exec(`return [...document.querySelectorAll(".wc-cell")].every((cell, index) => cell === window.__cells[index])`),
    "the cell elements stay",
  );
  const emptyLook = before["0"];
  assert.deepEqual(
    [...nextWeek.map(position), position(thisWeek[2])].map((cell) => after[cell].split(" | ").slice(0, 3).join(" | ")),
    [
      ...nextWeek.map(([, , text]) => `wc-cell is-filled | Client Work A - ${text} | ${text}`),
      emptyLook.split(" | ").slice(0, 3).join(" | "),
    ],
  );
  assert.equal(emptyLook, "wc-cell is-available | Drag to select range |  | false");
});
