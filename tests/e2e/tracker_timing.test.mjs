// How fast the week calendar answers in the running window with ten years of entries (100,000 for five
// projects): from a press on "Previous Week" or "Next Week" to the painted new week, and from the pointer
// entering a cell during a drag to the painted selected cell, from a press on "Save" to the painted saved
// cells, against the least any press costs to the painted frame (taking turns with the week presses), and on
// the Create Invoice tab from a new period end in the date field to the painted summary of a project's
// 20,000 entries. A backup location is chosen, so the backup after each save runs as it does for anyone. The
// figures are printed and written to tracker_timing.json in the output folder; selecting must change no cell
// but the one entered.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { withApp, assert, outputFolder } from "./harness.mjs";
import { freshHome } from "./invoice_store.mjs";
import { afterPaint, backupsWritten, shownToPerson, storeTenYears, summary } from "./timing.mjs";

await withApp(freshHome(), async (app) => {
  const elementKey = "element-6066-11e4-a52e-4f735466cecf";
  const move = async (selector) => ({ type: "pointerMove", duration: 0, origin: { [elementKey]: await app.find(selector) }, x: 0, y: 0 });
  await app.waitFor(".wc-rows .wc-cell");
  await app.waitUntil(`return document.querySelector("main").getAttribute("aria-busy") === "false"`);
  await app.clickButton("Agree");

  const { projects, monday } = await storeTenYears(app);
  // Selecting scrolls the calendar to the working day: the week buttons are pressed once that smooth scroll
  // ends, or the first press may land where a button was a moment before.
  await app.scrollSettled();

  // Week navigation: trusted clicks, each timed from the click to the frame after the title changed.
  await app.exec(`
    window.__weekTimes = [];
    const title = document.querySelector(".wc-title");
    const record = (ms) => window.__weekTimes.push(ms);
    for (const button of document.querySelectorAll(".wc-week-button")) {
      button.addEventListener("click", (event) => {
        const before = title.textContent;
        const watch = new MutationObserver(() => {
          if (title.textContent === before) return;
          watch.disconnect();
          (${afterPaint})(event.timeStamp, record);
        });
        watch.observe(title, { childList: true, characterData: true, subtree: true });
      }, true);
    }`);
  // Cells are named by their place in the grid, column by column.
  const pathKeys = [];
  for (let column = 0; column < 7; column++) {
    for (let row = 0; row < 14; row++) pathKeys.push(String(column * 96 + (column % 2 === 0 ? 33 + row : 46 - row)));
  }
  const path = pathKeys.map((key) => `[data-cell="${key}"]`);

  // The least a press costs to the painted frame in this window, the reference for the figures above and
  // below, taking turns with the week presses: a trusted click on the week's title that turns one cell's
  // look (its own style, which the grid never writes), with no call and no render.
  await app.exec(`
    window.__pressTimes = [];
    window.__pressWatch = new AbortController();
    const record = (ms) => window.__pressTimes.push(ms);
    const cell = document.querySelector(arguments[0]);
    document.querySelector(".wc-title").addEventListener("click", (event) => {
      cell.style.background = cell.style.background === "" ? "var(--gray-700)" : "";
      (${afterPaint})(event.timeStamp, record);
    }, { signal: window.__pressWatch.signal });`, path[0]);
  const weeks = 60;
  const titles = new Set();
  for (const [button, count] of [[".wc-week-button:first-child", weeks], [".wc-week-button:last-child", weeks]]) {
    for (let i = 0; i < count; i++) {
      const expected = (await app.exec("return window.__weekTimes.length")) + 1;
      await app.click(`.wc-nav > ${button}`);
      await app.waitUntil("return window.__weekTimes.length === arguments[0]", 5000, expected);
      titles.add(await app.exec(`return document.querySelector(".wc-title").textContent`));
      await app.click(".wc-title");
      await app.waitUntil("return window.__pressTimes.length === arguments[0]", 5000, expected);
    }
  }
  await app.exec("window.__pressWatch.abort()");
  assert.equal(titles.size, weeks + 1, "every press showed another week");
  assert.equal(await app.exec(`return document.querySelector(arguments[0]).style.background`, path[0]), "", "the reference cell looks as before");
  const filledCells = await app.exec(`return document.querySelectorAll(".wc-cell.is-filled").length`);
  assert.ok(filledCells > 0, "the week back at today shows the saved entries");
  const weekTimes = await app.exec("return window.__weekTimes");
  const pressTimes = await app.exec("return window.__pressTimes");

  // Drag selection: each cell is timed from the pointer entering it to the frame after it turned selected,
  // and every change of the grid during the drag is collected.
  await app.exec(`
    window.__entered = new Map();
    window.__selectTimes = [];
    window.__changed = new Set();
    const grid = document.querySelector(".wc-rows");
    grid.addEventListener("mouseover", (event) => {
      const key = event.target.closest("[data-cell]")?.dataset.cell;
      if (key && !window.__entered.has(key)) window.__entered.set(key, event.timeStamp);
    }, true);
    const record = (ms) => window.__selectTimes.push(ms);
    new MutationObserver((changes) => {
      for (const change of changes) {
        const cell = (change.target.nodeType === 1 ? change.target : change.target.parentElement).closest(".wc-cell, .wc-time");
        window.__changed.add(cell ? cell.dataset.cell ?? "time label" : "grid");
        // The pressed cell turns selected on the press, not on entering; only entered cells are timed.
        if (change.type === "attributes" && cell?.classList.contains("is-selected") && !cell.__timed && cell.dataset.cell !== arguments[0]) {
          cell.__timed = true;
          (${afterPaint})(window.__entered.get(cell.dataset.cell), record);
        }
      }
    }).observe(grid, { attributes: true, childList: true, characterData: true, subtree: true });`, pathKeys[0]);
  // At a hand's pace (a cell every 25 ms), so that each figure is the delay of one cell rather than
  // of a queue of moves sent faster than any pointer moves.
  const steps = [await move(path[0]), { type: "pointerDown", button: 0 }];
  for (const selector of path.slice(1)) steps.push({ type: "pause", duration: 25 }, await move(selector));
  steps.push({ type: "pointerUp", button: 0 });
  await app.request("POST", "/actions", { actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: steps }] });
  await app.request("DELETE", "/actions");
  await app.waitFor(".entry-dialog");
  assert.equal(await app.exec(`return document.querySelector(".entry-count").textContent`), `${path.length} cell(s) selected`);
  await app.waitUntil("return window.__selectTimes.length >= arguments[0]", 5000, path.length - 1);
  const selectTimes = await app.exec("return window.__selectTimes");
  const changed = await app.exec("return [...window.__changed]");
  assert.deepEqual(changed.filter((key) => !pathKeys.includes(key)), [], "only the cells entered changed");
  await app.clickButton("Cancel");

  // Saving, in the empty week after this one, four cells at a time: from the trusted click on "Save" to the
  // frame after all four show as filled. Its reference, taking turns with it on the same cells, is the same
  // dialog ended by "Cancel", timed to the frame after the dialog left the document: the window behind the
  // dialog's backdrop is painted anew either way.
  const titleBefore = await app.text(".wc-title");
  await app.click(".wc-nav > .wc-week-button:last-child");
  await app.waitUntil(`return document.querySelector(".wc-title").textContent !== arguments[0]`, 5000, titleBefore);
  assert.equal(await app.exec(`return document.querySelectorAll(".wc-cell.is-filled").length`), 0);
  await app.exec(`
    window.__dialogTimes = { save: [], savedInDocument: [], cancel: [] };
    const grid = document.querySelector(".wc-rows");
    document.addEventListener("click", (event) => {
      const saving = event.target.closest?.(".entry-save");
      if (!saving && !event.target.closest?.(".entry-cancel")) return;
      const selected = [...grid.querySelectorAll(".wc-cell.is-selected")];
      const done = saving
        ? () => selected.every((cell) => cell.classList.contains("is-filled"))
        : () => document.querySelector(".entry-dialog") === null;
      const watch = new MutationObserver(() => {
        if (!done()) return;
        watch.disconnect();
        if (saving) window.__dialogTimes.savedInDocument.push(performance.now() - event.timeStamp);
        (${afterPaint})(event.timeStamp, (ms) => window.__dialogTimes[saving ? "save" : "cancel"].push(ms));
      });
      watch.observe(document.body, { attributes: true, attributeFilter: ["class"], childList: true, subtree: true });
    }, true);`);
  const saves = 21;
  const backupsBefore = await backupsWritten(app);
  for (let i = 0; i < saves; i++) {
    const column = i % 7;
    const first = 33 + 4 * Math.floor(i / 7);
    const cells = [0, 1, 2, 3].map((row) => `[data-cell="${column * 96 + first + row}"]`);
    for (const [button, kind] of [[".entry-cancel", "cancel"], [".entry-save", "save"]]) {
      // Each drag starts with its cells in view, wherever the dialog before it left the page (after a dialog ended,
      // with the focus back on the grid, the page has been found scrolled on to the grid's end).
      await app.scrollSettled();
      await app.exec(`document.querySelector(arguments[0]).scrollIntoView({ block: "center", behavior: "instant" })`, cells[0]);
      await app.drag(cells);
      await app.waitFor(".entry-dialog");
      await shownToPerson(app);
      await app.click(button);
      await app.waitUntil("return window.__dialogTimes[arguments[0]].length === arguments[1]", 5000, kind, i + 1);
      await app.waitUntil(`return document.querySelector(".entry-dialog") === null`);
    }
  }
  assert.equal(await app.exec(`return document.querySelectorAll(".wc-cell.is-filled").length`), 4 * saves);
  assert.ok((await backupsWritten(app)) > backupsBefore, "backups were written while the saves were timed");
  const dialogTimes = await app.exec("return window.__dialogTimes");

  // The Create Invoice tab over ten years of one project: each new period end, as the date field reports
  // it, is timed to the frame after the summary showed the new total. The pointer rests on the field.
  await app.clickButton("Invoices");
  await app.waitFor("#invoice-project");
  await app.request("POST", "/actions", {
    actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" },
                actions: [await move("#invoice-period-end")] }],
  });
  await app.request("DELETE", "/actions");
  await app.setField("#invoice-project", projects[0]);
  await app.setField("#invoice-period-start", "2000-01-01");
  await app.waitFor(".ci-figure-value");
  const hoursShown = () => app.exec(`return document.querySelector(".ci-figure-value").textContent`);
  await app.exec(`
    window.__periodTimes = [];
    const record = (ms) => window.__periodTimes.push(ms);
    const field = document.querySelector("#invoice-period-end");
    field.addEventListener("input", (event) => {
      const panel = document.querySelector(".im-panel");
      const before = document.querySelector(".ci-figure-value")?.textContent;
      const watch = new MutationObserver(() => {
        if (document.querySelector(".ci-figure-value")?.textContent === before) return;
        watch.disconnect();
        (${afterPaint})(event.timeStamp, record);
      });
      watch.observe(panel, { childList: true, characterData: true, subtree: true });
    }, true);`);
  // The first project works every fifth day back from that Monday: these two ends take in different days.
  const daysBefore = (count) => new Date(Date.parse(`${monday}T00:00:00Z`) - count * 86_400_000).toISOString().slice(0, 10);
  const periodEnds = [daysBefore(1), daysBefore(6)];
  const totals = new Set();
  for (let i = 0; i < 40; i++) {
    await app.setField("#invoice-period-end", periodEnds[i % 2]);
    await app.waitUntil("return window.__periodTimes.length === arguments[0]", 10000, i + 1);
    totals.add(await hoursShown());
  }
  assert.equal(totals.size, 2, "each period end showed its own total");
  const periodTimes = await app.exec("return window.__periodTimes");

  // The entries table scrolls under the pointer, and its last rows come when it is scrolled to its end.
  await app.request("POST", "/actions", {
    actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" },
                actions: [await move(".pe-scroll")] }],
  });
  await app.request("DELETE", "/actions");
  assert.equal(await app.exec(`return getComputedStyle(document.querySelector(".pe-scroll")).overflowY`), "auto");
  const rowCount = await app.exec(`return Number(document.querySelector(".pe-scroll").getAttribute("aria-rowcount"))`);
  await app.exec(`const scroller = document.querySelector(".pe-scroll"); scroller.scrollTop = scroller.scrollHeight`);
  const lastRow = `.pe-scroll [aria-rowindex="${rowCount}"]`;
  await app.waitUntil(`return document.querySelector(arguments[0])?.textContent.includes("Portal work")`, 10000, lastRow);
  const [lastShown, scrollerBox] = await app.exec(
    `return [document.querySelector(arguments[0]).getBoundingClientRect().bottom,
             document.querySelector(".pe-scroll").getBoundingClientRect().bottom]`,
    lastRow,
  );
  assert.ok(Math.abs(lastShown - scrollerBox) <= 2, `the last row ends the table (${lastShown}, ${scrollerBox})`);

  const figures = {
    entries: 100_000,
    weekNavigation: summary(weekTimes),
    pointerEnterToSelected: summary(selectTimes),
    saveClickToPainted: summary(dialogTimes.save),
    saveClickToFilledInDocument: summary(dialogTimes.savedInDocument),
    cancelClickToPainted: summary(dialogTimes.cancel),
    referenceClickToPainted: summary(pressTimes),
    invoicePeriodChange: summary(periodTimes),
  };
  writeFileSync(join(outputFolder, "tracker_timing.json"), JSON.stringify(figures, null, 2));
  console.log(JSON.stringify(figures, null, 2));
});
