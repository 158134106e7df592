// A day cell shows its description whole, 20 characters and the "..." of a longer one, at the default
// window width and at the narrowest one.
import { withApp, assert } from "./harness.mjs";
import { call } from "./native_calls.mjs";

// Each description in its own column of this week, at 09:00; and what the cell shows of it.
const cases = [
  { description: "abcdefghijklmnopqrstuvwxyz", shown: "abcdefghijklmnopqrst..." },
  { description: "Design review of the invoice export", shown: "Design review of the..." },
  { description: "ABCDEFGHIJKLMNOPQRST", shown: "ABCDEFGHIJKLMNOPQRST" },
  { description: "2025-03-31 12:45 ref 998877", shown: "2025-03-31 12:45 ref..." },
  { description: "Überprüfung Änderung", shown: "Überprüfung Änderung" },
  { description: "Bug fix", shown: "Bug fix" },
];
const slot = 36;

function mondayOfThisWeek() {
  const day = new Date();
  day.setDate(day.getDate() - ((day.getDay() + 6) % 7));
  const two = (n) => String(n).padStart(2, "0");
  return (offset) => {
    const shifted = new Date(day.getFullYear(), day.getMonth(), day.getDate() + offset);
    return `${shifted.getFullYear()}-${two(shifted.getMonth() + 1)}-${two(shifted.getDate())}`;
  };
}

// Whether each cell shows its text whole (nothing cut off at a side or below), and the text as read.
const fits = (app, columns) =>
  app.exec(
    `return arguments[0].map((column) => {
       const cell = document.querySelector('[data-cell="' + (column * 96 + arguments[1]) + '"]');
       return {
         shown: cell.innerText,
         whole: cell.scrollHeight <= cell.clientHeight && cell.scrollWidth <= cell.clientWidth,
         width: cell.clientWidth,
       };
     })`,
    columns,
    slot,
  );

await withApp({}, async (app) => {
  await app.waitFor(".wc-rows .wc-cell");
  await app.waitUntil(`return document.querySelector("main").getAttribute("aria-busy") === "false"`);
  await app.clickButton("Agree");
  await app.clickButton("Client Work A");
  await app.waitUntil(`return document.querySelector(".wc-project-cell").textContent === "Client Work A"`);
  const day = mondayOfThisWeek();
  for (const [column, { description }] of cases.entries()) {
    assert.ok((await call(app, "tracker.saveCells", { cells: [`${day(column)}|${slot}`], description })).ok);
  }
  // The page shows the week again from the store.
  await app.clickButton("Next Week");
  await app.clickButton("Previous Week");
  await app.waitUntil(`return document.querySelectorAll(".wc-cell.is-filled").length === arguments[0]`, 5000, cases.length);
  await app.exec(`document.querySelector('[data-cell="${slot}"]').scrollIntoView({ block: "center" })`);

  for (const width of [1200, 800]) {
    await app.request("POST", "/window/rect", { width, height: 800 });
    await app.waitUntil(`return window.innerWidth === arguments[0]`, 5000, width);
    await app.execAsync("requestAnimationFrame(() => requestAnimationFrame(() => done()))");
    await app.screenshot(`tracker-cell-text-${width}`);
    const seen = await fits(app, [...cases.keys()]);
    assert.deepEqual(
      seen.map(({ shown, whole }) => ({ shown, whole })),
      cases.map(({ shown }) => ({ shown, whole: true })),
      `at ${width} pixels: ${JSON.stringify(seen)}`,
    );
  }
});
