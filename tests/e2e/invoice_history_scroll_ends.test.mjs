// A history of 1,000 invoices reaches both ends with real input: End, Home, Page Down and Page Up from the
// keyboard, the wheel, and the page's scroll bar dragged to the bottom and back to the top. Each time the view
// shows the first or the last invoice with the rows in order, and stays there.
import { execFileSync } from "node:child_process";
import { withApp, assert, sleep } from "./harness.mjs";
import { freshHome, openLongHistory, rowsInView, shownRow } from "./invoice_store.mjs";

const count = 1000;
const keys = { end: "\uE010", home: "\uE011", pageUp: "\uE00E", pageDown: "\uE00F" };

// The history rows in view, as [index, invoice number]; the number is null while the row's invoice has not come.
const numbersInView = async (app) => (await rowsInView(app)).map(([index, texts]) => [index, texts?.[1] ?? null]);

// Waits until the scroll position and the rows in view, all come, have held still for a few frames; answers the rows.
async function settled(app) {
  let last = "";
  let still = 0;
  for (let attempt = 0; attempt < 200; attempt++) {
    await app.execAsync("requestAnimationFrame(() => requestAnimationFrame(() => done()))");
    await sleep(100);
    const shown = await numbersInView(app);
    const now = JSON.stringify([await app.exec("return document.documentElement.scrollTop"), shown]);
    still = now === last && shown.every(([, number]) => number !== null) ? still + 1 : 0;
    last = now;
    if (still >= 3) return shown;
  }
  throw new Error(`the view did not come to rest: ${last}`);
}

function assertShows(shown, index, where) {
  assert.ok(shown.length >= 5, `${where}: ${shown.length} rows in view`);
  for (const [position, [at, number]] of shown.entries()) {
    assert.equal(at, shown[0][0] + position, `${where}: rows in order`);
    assert.equal(number, shownRow(at)[1], `${where}: row ${at}`);
  }
  assert.ok(shown.some(([at]) => at === index), `${where}: row ${index} in view, shown ${shown[0][0]}–${shown.at(-1)[0]}`);
}

const xdotool = (app, ...args) => execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: app.xvfb.display } });

/**
 * Real pointer input through the X server, at a hand's pace: the pointer rests on (x, y) of the screen (a scroll
 * bar drawn only under the pointer shows itself), is pressed, moved to `to` in steps, held there until the view
 * has come to rest, and released.
 */
async function dragOnScreen(app, [x, y], [toX, toY]) {
  xdotool(app, "mousemove", "--sync", String(x), String(y));
  await sleep(300);
  xdotool(app, "mousedown", "1");
  for (let step = 1; step <= 10; step++) {
    const at = (from, to) => String(Math.round(from + ((to - from) * step) / 10));
    xdotool(app, "mousemove", "--sync", at(x, toX), at(y, toY));
    await sleep(30);
  }
  await settled(app);
  xdotool(app, "mouseup", "1");
}

const options = freshHome();
await withApp(options, async (app) => {
  await openLongHistory(app, count);
  await app.click(".ih-table thead th:nth-child(2)"); // the keys go to the page, not a button
  assertShows(await settled(app), 0, "at the start");

  // End, pressed again while there, and Home.
  for (const press of [1, 2, 3]) {
    await app.keys(keys.end);
    assertShows(await settled(app), count - 1, `End, press ${press}`);
  }
  await app.screenshot("history-scroll-end");
  await app.keys(keys.home);
  assertShows(await settled(app), 0, "Home");

  // Page Down from the top moves on row by row, never back; Page Up returns.
  let previous = 0;
  for (let press = 0; press < 5; press++) {
    await app.keys(keys.pageDown);
    const shown = await settled(app);
    assertShows(shown, shown[0][0], `Page Down ${press + 1}`);
    assert.ok(shown[0][0] > previous, `Page Down ${press + 1} moved on from row ${previous} to ${shown[0][0]}`);
    previous = shown[0][0];
  }
  for (let press = 0; press < 5; press++) await app.keys(keys.pageUp);
  assertShows(await settled(app), 0, "Page Up back to the top");

  // The wheel, turned over the table the way a user turns it to reach an end: a turn of clicks (buttons 5 and
  // 4 of the X server's pointer), a look, and another turn, until a turn no longer moves the view. On loaded
  // cores the web view may fold or drop clicks that come faster than it paints, so no count of clicks is
  // assumed; the view must end at the list's end all the same.
  const window = app.windowGeometry();
  const scrollTop = () => app.exec("return document.documentElement.scrollTop");
  const turnWheel = async (button) => {
    xdotool(app, "mousemove", "--sync", String(window.x + window.width / 2), String(window.y + window.height / 2));
    let before = await scrollTop();
    for (let turn = 0; turn < 60; turn++) {
      xdotool(app, "click", "--repeat", "40", "--delay", "5", button);
      const shown = await settled(app);
      const now = await scrollTop();
      if (now === before) return shown;
      before = now;
    }
    throw new Error(`the wheel still moved the view after 60 turns, at ${before} px`);
  };
  assertShows(await turnWheel("5"), count - 1, "the wheel turned down");
  assertShows(await turnWheel("4"), 0, "the wheel turned up");

  // The scroll bar at the window's right edge, dragged from its top to below the window's bottom and back.
  const [pageWidth, pageHeight, clientWidth] = await app.exec(
    "return [innerWidth, innerHeight, document.documentElement.clientWidth]",
  );
  const barX = window.x + window.width - Math.max(2, Math.round((pageWidth - clientWidth) / 2) || 4);
  const pageTop = window.y + window.height - pageHeight;
  await dragOnScreen(app, [barX, pageTop + 8], [barX, window.y + window.height + 200]);
  assertShows(await settled(app), count - 1, "the scroll bar dragged to the bottom");
  await app.screenshot("history-scroll-bar-end");
  await dragOnScreen(app, [barX, window.y + window.height - 8], [barX, window.y - 200]);
  assertShows(await settled(app), 0, "the scroll bar dragged to the top");
});
