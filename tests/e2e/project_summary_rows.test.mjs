// A long project summary (3,000 rows) keeps only the rows in view in the document, and scrolling the window shows
// the right rows at the right places, with the columns as wide wherever it is scrolled, down to the last row.
import { withApp, assert, sleep } from "./harness.mjs";
import { call } from "./native_calls.mjs";

const days = 500;
const blocksPerDay = 6;
const weekdays = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];
const months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const longDescription = "A far longer description than any other row has, somewhere in the middle";
const longRow = 1234;

const dayOf = (index) => new Date(Date.UTC(2020, 0, 1) + index * 86_400_000);
const description = (row) => (row === longRow ? longDescription : row % 2 === 0 ? "Design" : "Build");
// Row `row` is the hour from 08:00 + its block on its day, four quarter-hours of one description.
const expectedRow = (row) => {
  const date = dayOf(Math.floor(row / blocksPerDay));
  const hour = 8 + (row % blocksPerDay);
  const clock = `${String(hour > 12 ? hour - 12 : hour).padStart(2, "0")}:00 ${hour < 12 ? "AM" : "PM"}`;
  const start = `${weekdays[date.getUTCDay()]}, ${months[date.getUTCMonth()]} ${date.getUTCDate()}, ${date.getUTCFullYear()}, ${clock}`;
  return [description(row), start, "1h", "no invoice"];
};

// Every row wholly or partly inside the window's scrolling body: [aria-rowindex, cell texts].
const rowsInView = (app) =>
  app.exec(`
    const view = document.querySelector(".modal-body").getBoundingClientRect();
    return [...document.querySelectorAll(".sum-table tbody tr")]
      .filter((tr) => { const box = tr.getBoundingClientRect(); return box.bottom > view.top && box.top < view.bottom; })
      .map((tr) => [Number(tr.getAttribute("aria-rowindex")), [...tr.cells].map((td) => td.textContent)]);`);
const columnWidths = (app) =>
  app.exec(`return [...document.querySelectorAll(".sum-table th")].map((th) => Math.round(th.getBoundingClientRect().width))`);

// Scrolls the window's body to `top` and waits until every row in view has its texts.
async function scrollTo(app, top) {
  await app.exec(`document.querySelector(".modal-body").scrollTop = arguments[0]`, top);
  await sleep(100);
  await app.waitUntil(`
    const view = document.querySelector(".modal-body").getBoundingClientRect();
    const rows = [...document.querySelectorAll(".sum-table tbody tr")].filter((tr) => {
      const box = tr.getBoundingClientRect();
      return box.bottom > view.top && box.top < view.bottom;
    });
    return rows.length > 0 && rows.every((tr) => tr.cells[0].textContent !== "");`);
  return rowsInView(app);
}

function assertRightRows(shown, where) {
  assert.ok(shown.length >= 5, `${where}: ${shown.length} rows in view`);
  for (const [position, [rowIndex, texts]] of shown.entries()) {
    assert.equal(rowIndex, shown[0][0] + position, `${where}: rows in order`);
    assert.deepEqual(texts, expectedRow(rowIndex - 2), `${where}: row ${rowIndex - 2}`);
  }
}

await withApp({}, async (app) => {
  await app.waitFor(".pp-card");
  await app.waitUntil(`return document.querySelector("main").getAttribute("aria-busy") === "false"`);
  await app.clickButton("Agree");
  const projectId = (await call(app, "tracker.open")).result.projects[0].id;
  assert.ok((await call(app, "tracker.selectProject", { projectId })).ok);
  // Each day the two descriptions take turns by the hour, so no two rows join.
  const cellsOf = new Map();
  for (let row = 0; row < days * blocksPerDay; row++) {
    const day = dayOf(Math.floor(row / blocksPerDay)).toISOString().slice(0, 10);
    const firstSlot = 32 + (row % blocksPerDay) * 4;
    const cells = cellsOf.get(description(row)) ?? [];
    for (let quarter = 0; quarter < 4; quarter++) cells.push(`${day}|${firstSlot + quarter}`);
    cellsOf.set(description(row), cells);
  }
  for (const [text, cells] of cellsOf) {
    const saved = await call(app, "tracker.saveCells", { cells, description: text });
    assert.ok(saved.ok, saved.error);
  }

  await app.click(".pp-column:nth-child(1) .pp-summary-icon");
  await app.waitFor(".sum-table");
  assert.equal(await app.text(".sum-total"), "Total: 3000h (3000 entries)");
  assert.equal(await app.exec(`return document.querySelector(".sum-table").getAttribute("aria-rowcount")`), "3001");
  const drawn = await app.exec(`return document.querySelectorAll(".sum-table tbody tr").length`);
  assert.ok(drawn < 60, `${drawn} rows drawn of 3000`);
  const top = await rowsInView(app);
  assertRightRows(top, "at the top");
  assert.equal(top[0][0], 2);
  const widths = await columnWidths(app);

  // Where the whole table would put row 1500, scrolled to the top of the view: row 1500 is there.
  const geometry = await app.exec(`
    const body = document.querySelector(".modal-body");
    const rows = document.querySelectorAll(".sum-table tbody tr");
    const first = rows[0].getBoundingClientRect().top;
    return { origin: first - body.getBoundingClientRect().top + body.scrollTop,
             height: rows[1].getBoundingClientRect().top - first };`);
  for (const row of [1500, longRow - 3]) {
    const middle = await scrollTo(app, geometry.origin + row * geometry.height);
    assertRightRows(middle, `scrolled to row ${row}`);
    const atTop = await app.exec(`
      const view = document.querySelector(".modal-body").getBoundingClientRect();
      return Number(document.elementFromPoint(view.left + 40, view.top + 3).closest("tr").getAttribute("aria-rowindex"));`);
    assert.equal(atTop, row + 2, `row ${row} at the top of the view`);
    assert.deepEqual(await columnWidths(app), widths, `the columns keep their widths at row ${row}`);
  }
  await app.windowShot("project-summary-long-middle");

  // At the end: the last row, right above the foot, with no spacer after it.
  const end = await scrollTo(app, 1e9);
  assertRightRows(end, "at the end");
  assert.equal(end.at(-1)[0], 3001);
  const [lastBottom, tableBottom] = await app.exec(`
    const rows = document.querySelectorAll(".sum-table tbody tr");
    return [rows[rows.length - 1].getBoundingClientRect().bottom,
            document.querySelector(".sum-table").getBoundingClientRect().bottom];`);
  assert.ok(Math.abs(lastBottom - tableBottom) <= 1, `the last row ends the table (${lastBottom}, ${tableBottom})`);
  assert.deepEqual(await columnWidths(app), widths, "the columns keep their widths at the end");
  await app.windowShot("project-summary-long-end");
});
