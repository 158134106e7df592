// The week calendar with real pointer input: marking cells by dragging, the edit dialog, saving and
// deleting, the look without a project, and the scroll to the working day.
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { withApp, assert, sleep } from "./harness.mjs";

const storeDump = (app) => execFileSync("sqlite3", [join(app.dataFolder, "store.sqlite"), ".dump"]).toString();


// What the page shows, as the user reads it.
const shown = (app, selector) => app.exec(`return document.querySelector(arguments[0]).innerText`, selector);
const selectedCells = (app) => app.exec(`return [...document.querySelectorAll(".wc-cell.is-selected")].map((c) => c.dataset.cell)`);
const dialogCount = (app) => shown(app, ".entry-count");

// A screenshot after the page has painted its last change.
const shot = async (app, name) => {
  await app.execAsync("requestAnimationFrame(() => requestAnimationFrame(() => done()))");
  return app.screenshot(name);
};

// Waits for a smooth scroll to start and to come to rest.
async function scrollSettled(app) {
  await app.waitUntil("return window.scrollY > 0");
  return app.scrollSettled();
}

await withApp({}, async (app) => {
  await app.waitFor(".wc-rows .wc-cell");
  await app.waitUntil(`return document.querySelector("main").getAttribute("aria-busy") === "false"`);
  await app.clickButton("Agree");
  // Cells are named by their place in the grid, column by column.
  const key = (column, slot) => String(column * 96 + slot);
  const cell = (column, slot) => `[data-cell="${key(column, slot)}"]`;

  // No project: every cell says so, the project cell asks for one, and a press does nothing.
  await shot(app, "tracker-no-project");
  assert.equal(await shown(app, ".wc-project-cell"), "Select Project");
  const titles = await app.exec(`return [...new Set([...document.querySelectorAll(".wc-cell")].map((c) => c.title))]`);
  assert.deepEqual(titles, ["Select a project first"]);
  assert.equal(await app.exec(`return document.querySelectorAll(".wc-cell").length`), 7 * 96);
  await app.drag([cell(0, 2), cell(0, 3)]);
  await sleep(200);
  assert.deepEqual(await selectedCells(app), []);
  assert.equal(await app.exec(`return document.querySelector(".entry-dialog") === null`), true);

  // Selecting a project brings 08:00 just under the calendar header.
  await app.clickButton("Client Work A");
  await app.waitUntil(`return document.querySelector(".wc-project-cell").textContent === "Client Work A"`);
  await scrollSettled(app);
  const gap = await app.exec(`
    const header = document.querySelector(".wc-header").getBoundingClientRect();
    const row = document.querySelectorAll(".wc-time")[32].getBoundingClientRect();
    return row.top - header.bottom;`);
  assert.ok(Math.abs(gap - 8) <= 1, `08:00 lies ${gap}px under the header`);
  assert.equal(await app.exec(`return document.querySelector(arguments[0]).title`, cell(0, 36)), "Drag to select range");
  await shot(app, "tracker-empty-week");

  // Monday 09:00 down to 10:00 over every cell: five cells; back up to 09:00: still five.
  await app.drag([36, 37, 38, 39, 40, 39, 38, 37, 36].map((slot) => cell(0, slot)));
  await app.waitFor(".entry-dialog");
  assert.equal(await dialogCount(app), "5 cell(s) selected");
  assert.deepEqual(await selectedCells(app), [36, 37, 38, 39, 40].map((slot) => key(0, slot)));
  assert.equal(await shown(app, ".entry-hint"), 'Leave empty to use project default: "No default set"');
  await app.clickButton("Cancel");
  assert.deepEqual(await selectedCells(app), []);

  // A diagonal drag selects the cells on the pointer's path, never the rectangle.
  const path = [[0, 36], [0, 37], [1, 37], [1, 38], [2, 38], [2, 39], [2, 40]];
  await app.drag(path.map(([column, slot]) => cell(column, slot)));
  await app.waitFor(".entry-dialog");
  assert.equal(await dialogCount(app), "7 cell(s) selected");
  assert.deepEqual((await selectedCells(app)).sort(), path.map(([column, slot]) => key(column, slot)).sort());
  await app.clickButton("Cancel");

  // A single click opens the dialog for that cell; "Delete Selected" with nothing to delete stores nothing.
  const before = storeDump(app);
  await app.drag([cell(3, 44)]);
  await app.waitFor(".entry-dialog");
  assert.equal(await dialogCount(app), "1 cell(s) selected");
  assert.equal(await app.exec(`return document.activeElement.id`), "entry-description");
  await app.clickButton("Delete Selected");
  assert.equal(await app.exec(`return document.querySelector(".entry-dialog") === null`), true);
  await sleep(300);
  assert.equal(storeDump(app), before);

  // Released outside the grid, over the top bar: the drag ends with the cells reached so far.
  await app.drag([cell(0, 48), cell(0, 49)], { releaseAt: { x: 600, y: 40 } });
  await app.waitFor(".entry-dialog");
  assert.equal(await dialogCount(app), "2 cell(s) selected");
  await app.type("#entry-description", "Design review of the invoice export");
  await app.waitUntil(`return document.querySelector("#entry-description").value.length === 35`);
  await shot(app, "tracker-dialog");
  await app.clickButton("Save");
  await app.waitUntil(`return document.querySelector(arguments[0]).classList.contains("is-filled")`, 5000, cell(0, 49));
  assert.equal(await shown(app, cell(0, 48)), "Design review of the...");
  assert.equal(
    await app.exec(`return document.querySelector(arguments[0]).title`, cell(0, 48)),
    "Client Work A - Design review of the invoice export",
  );

  // The five cells of the first drag, saved with an empty description, then deleted again.
  await app.drag([36, 37, 38, 39, 40].map((slot) => cell(1, slot)));
  await app.waitFor(".entry-dialog");
  await app.clickButton("Save");
  await app.waitUntil(`return document.querySelectorAll(".wc-cell.is-filled").length === 7`);
  assert.equal(await app.exec(`return document.querySelector(arguments[0]).title`, cell(1, 36)), "Client Work A - No description");
  await shot(app, "tracker-filled-week");
  await app.drag([cell(1, 40), cell(1, 39), cell(1, 41)]);
  await app.waitFor(".entry-dialog");
  await app.clickButton("Delete Selected");
  await app.waitUntil(`return document.querySelectorAll(".wc-cell.is-filled").length === 5`);

  // A release the window never saw (the button let go outside it): the next move with no button held
  // ends the drag as if released.
  const elementKey = "element-6066-11e4-a52e-4f735466cecf";
  const moveTo = async (selector) => ({ type: "pointerMove", duration: 0, origin: { [elementKey]: await app.find(selector) }, x: 0, y: 0 });
  await app.request("POST", "/actions", {
    actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" },
                actions: [await moveTo(cell(4, 36)), { type: "pointerDown", button: 0 }, await moveTo(cell(4, 37))] }],
  });
  assert.deepEqual(await selectedCells(app), [key(4, 36), key(4, 37)]);
  assert.equal(await app.exec(`return document.querySelector(".entry-dialog") === null`), true);
  await app.exec(`document.querySelector(arguments[0]).dispatchEvent(new MouseEvent("mousemove", { bubbles: true, buttons: 0 }))`, cell(4, 38));
  await app.waitFor(".entry-dialog");
  assert.equal(await dialogCount(app), "2 cell(s) selected");
  await app.request("DELETE", "/actions");
  await app.clickButton("Cancel");

  // The keyboard: arrows move the focus cell (from Monday 08:00), Shift+arrows extend the selection,
  // Escape clears it, Enter opens the dialog.
  await app.exec(`document.querySelector(".wc-rows").focus({ preventScroll: true })`);
  const press = (...keys) => {
    const actions = [];
    for (const key of keys) actions.push({ type: "keyDown", value: key });
    for (const key of keys.reverse()) actions.push({ type: "keyUp", value: key });
    return app.request("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  };
  const [down, right, shift, enter, escape] = ["\uE015", "\uE014", "\uE008", "\uE007", "\uE00C"];
  for (let i = 0; i < 4; i++) await press(down);
  await press(shift, down);
  await press(shift, down);
  await press(shift, right);
  assert.deepEqual(await selectedCells(app), [key(0, 36), key(0, 37), key(0, 38), key(1, 38)]);
  await press(escape);
  assert.deepEqual(await selectedCells(app), []);
  await press(shift, down);
  await press(enter);
  await app.waitFor(".entry-dialog");
  assert.equal(await dialogCount(app), "2 cell(s) selected");
  assert.deepEqual(await selectedCells(app), [key(1, 38), key(1, 39)]);

  // The dialog is modal: Tab and Shift+Tab stay in it, and neither Escape nor a click on the grid behind
  // it changes the selection it shows. Closing it gives the focus back to the grid.
  await app.assertFocusTrapped(".entry-dialog");
  await press(escape);
  const behind = await app.exec(`const box = document.querySelector(arguments[0]).getBoundingClientRect(); return { x: box.x + 4, y: box.y + 4 }`, cell(6, 40));
  await app.clickAt(behind.x, behind.y);
  await press(shift, down);
  await sleep(200);
  assert.equal(await dialogCount(app), "2 cell(s) selected");
  assert.deepEqual(await selectedCells(app), [key(1, 38), key(1, 39)]);
  await app.clickButton("Cancel");
  assert.equal(await app.exec(`return document.activeElement.className`), "wc-rows");

  // A week that arrives while cells are being picked waits until the dialog ends: the cells picked,
  // counted and saved are those of the week the drag began in.
  const weekTitle = await shown(app, ".wc-title");
  await app.request("POST", "/actions", {
    actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" },
                actions: [await moveTo(cell(2, 44)), { type: "pointerDown", button: 0 }, await moveTo(cell(2, 45))] }],
  });
  await app.exec(`[...document.querySelectorAll(".wc-week-button")].at(-1).click()`);
  await sleep(500);
  assert.equal(await shown(app, ".wc-title"), weekTitle);
  await app.request("POST", "/actions", {
    actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" },
                actions: [await moveTo(cell(2, 46)), { type: "pointerUp", button: 0 }] }],
  });
  await app.request("DELETE", "/actions");
  await app.waitFor(".entry-dialog");
  assert.equal(await dialogCount(app), "3 cell(s) selected");
  await app.type("#entry-description", "Held week");
  await app.clickButton("Save");
  await app.waitUntil(`return document.querySelector(".wc-title").innerText !== arguments[0]`, 5000, weekTitle);
  assert.equal(await app.exec(`return document.querySelectorAll(".wc-cell.is-filled").length`), 0);
  await app.clickButton("Previous Week");
  await app.waitUntil(`return document.querySelector(".wc-title").innerText === arguments[0]`, 5000, weekTitle);
  for (const slot of [44, 45, 46]) assert.equal(await shown(app, cell(2, slot)), "Held week");
});
