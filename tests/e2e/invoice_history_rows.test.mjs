// A history of 3,000 invoices keeps only the rows in view in the document. Scrolled to the middle and to the end
// it shows the right rows with the columns as wide as at the top; an opened row keeps its details through a
// scroll away and back, at the same place; and a status click on a row far down changes that invoice.
import { withApp, assert, sleep } from "./harness.mjs";
import { freshHome, madeUpInvoice, openLongHistory, rowsInView, shownRow } from "./invoice_store.mjs";

const count = 3000;
const statusCycle = { unsent: "sent", sent: "paid", paid: "ignored", ignored: "unsent" };

const columnWidths = (app) =>
  app.exec(`return [...document.querySelectorAll(".ih-table th")].map((th) => Math.round(th.getBoundingClientRect().width))`);
const storedStatus = (app, index) => JSON.parse(app.stored("timeTracker_invoices"))[index].status;

// Scrolls the page to `top` and waits until every row in view has come and the rows drawn have settled.
async function scrollTo(app, top) {
  await app.exec(`document.documentElement.scrollTop = arguments[0]`, top);
  let shown = [];
  for (let attempt = 0; attempt < 100; attempt++) {
    await app.execAsync("requestAnimationFrame(() => requestAnimationFrame(() => done()))");
    const now = await rowsInView(app);
    const settled = JSON.stringify(now) === JSON.stringify(shown);
    shown = now;
    if (settled && shown.length > 0 && shown.every(([, texts]) => texts !== null)) return shown;
    await sleep(50);
  }
  throw new Error(`the rows at ${top} did not settle: ${JSON.stringify(shown.map(([index, texts, top]) => [index, texts?.[1], Math.round(top)]))} ${await app.exec("return document.documentElement.scrollTop")}`);
}

function assertRightRows(shown, where) {
  assert.ok(shown.length >= 5, `${where}: ${shown.length} rows in view`);
  for (const [position, [index, texts]] of shown.entries()) {
    assert.equal(index, shown[0][0] + position, `${where}: rows in order`);
    assert.deepEqual(texts, shownRow(index), `${where}: row ${index}`);
  }
}

const options = freshHome();
await withApp(options, async (app) => {
  await openLongHistory(app, count);

  const drawn = await app.exec(`return document.querySelectorAll(".ih-table tbody tr.ih-row").length`);
  assert.ok(drawn < 80, `${drawn} rows drawn of ${count}`);
  const top = await scrollTo(app, 0);
  assertRightRows(top, "at the top");
  assert.equal(top[0][0], 0);
  const widths = await columnWidths(app);
  await app.screenshot("history-long-top");

  // The middle: the rows there, each where the row above it ends.
  const height = await app.exec(`return document.documentElement.scrollHeight`);
  const middle = await scrollTo(app, height / 2);
  assertRightRows(middle, "in the middle");
  assert.ok(middle[0][0] > count * 0.3 && middle[0][0] < count * 0.7, `row ${middle[0][0]} in the middle`);
  for (let i = 1; i < middle.length; i++) assert.ok(Math.abs(middle[i][2] - middle[i - 1][3]) <= 1, "rows follow on");
  assert.deepEqual(await columnWidths(app), widths, "the columns keep their widths in the middle");

  // An opened row far down keeps its details through a scroll to the top and back, at the same place.
  const [opened] = middle[2];
  const number = shownRow(opened)[1];
  await app.click(`tr.ih-row[data-number="${number}"] .ih-expand`);
  await app.waitFor(`tr.ih-details-row[data-number="${number}"] .ih-value`);
  await app.execAsync("requestAnimationFrame(() => requestAnimationFrame(() => done()))");
  const before = await app.exec(`return [document.documentElement.scrollTop,
    document.querySelector(arguments[0]).getBoundingClientRect().top]`, `tr.ih-row[data-number="${number}"]`);
  await app.screenshot("history-long-opened");
  await scrollTo(app, 0);
  assert.equal(await app.exec(`return document.querySelector(arguments[0])`, `tr.ih-row[data-number="${number}"]`), null);
  await scrollTo(app, before[0]);
  const details = await app.text(`tr.ih-details-row[data-number="${number}"]`);
  for (const text of ["Total Amount:", `$${madeUpInvoice(opened).total}.00`, shownRow(opened)[2], "Delete Invoice"]) {
    assert.ok(details.includes(text), `the details show ${text}`);
  }
  assert.equal(await app.exec(`return document.querySelector(arguments[0]).getAttribute("aria-label")`,
                              `tr.ih-row[data-number="${number}"] .ih-expand`), "Collapse");
  const after = await app.exec(`return document.querySelector(arguments[0]).getBoundingClientRect().top`,
                               `tr.ih-row[data-number="${number}"]`);
  assert.ok(Math.abs(after - before[1]) <= 1, `the opened row is where it was (${before[1]}, ${after})`);

  // The end: the last row closes the table, and a status click there changes that invoice only.
  const end = await scrollTo(app, 1e9);
  assertRightRows(end, "at the end");
  assert.equal(end.at(-1)[0], count - 1);
  const [lastBottom, tableBottom] = await app.exec(`
    const rows = document.querySelectorAll(".ih-table tbody tr");
    return [rows[rows.length - 1].getBoundingClientRect().bottom,
            document.querySelector(".ih-table").getBoundingClientRect().bottom];`);
  assert.ok(Math.abs(lastBottom - tableBottom) <= 1, `the last row ends the table (${lastBottom}, ${tableBottom})`);
  assert.deepEqual(await columnWidths(app), widths, "the columns keep their widths at the end");

  const clicked = count - 3;
  const was = shownRow(clicked)[5];
  await app.click(`tr.ih-row[data-number="${shownRow(clicked)[1]}"] .ih-badge`);
  await app.waitUntil(`return document.querySelector(arguments[0]).textContent === arguments[1]`, 5000,
                      `tr.ih-row[data-number="${shownRow(clicked)[1]}"] .ih-badge`, statusCycle[was]);
  assert.equal(storedStatus(app, clicked), statusCycle[was]);
  for (const neighbour of [clicked - 1, clicked + 1]) assert.equal(storedStatus(app, neighbour), shownRow(neighbour)[5]);
  const afterClick = await rowsInView(app);
  assert.deepEqual(afterClick.map(([index]) => index), end.map(([index]) => index), "the click scrolls nothing");
  await app.screenshot("history-long-end");
});
