// Invoice creation end to end: quarter-hours marked in the calendar with real pointer input become the
// Create Invoice tab's entries, line items and totals; a cancelled save stores nothing; a saved one writes
// the PDF and then the invoice; the billed time is not offered again, not even after a cell is saved again
// with another description; and the tracker's project summary shows the invoice's status.
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync } from "node:fs";
import { join } from "node:path";
import { withApp, assert, sleep, outputFolder } from "./harness.mjs";
import { call } from "./native_calls.mjs";
import { chooseThisWeek, dayOf, monday, sunday, today } from "./this_week.mjs";


const texts = (app, selector) =>
  app.exec(`return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim())`, selector);
const summary = (app) => texts(app, ".ci-figure-value");
const generateDisabled = (app) => app.exec(`return document.querySelector(".ci-generate").disabled`);
const messages = (app) => app.dialogCalls().filter((c) => c.kind === "message").map((c) => c.text);

// Selecting a project scrolls the calendar to the working day; cells are dragged once it stands still.
async function saveCells(app, cells, description) {
  await app.scrollSettled();
  const selectors = cells.map(([column, slot]) => `[data-cell="${column * 96 + slot}"]`);
  await app.exec(`document.querySelector(arguments[0]).scrollIntoView({ block: "center", behavior: "instant" })`, selectors[0]);
  await app.drag(selectors);
  await app.waitFor(".entry-dialog");
  await app.exec(`document.querySelector("#entry-description").value = ""`);
  await app.type("#entry-description", description);
  await app.clickButton("Save");
  await app.waitUntil(`return document.querySelector(".entry-dialog") === null`);
}

async function showTab(app, label) {
  await app.clickButton(label);
  if (label === "Invoices") await app.waitFor("#invoice-project");
  else await app.waitFor(".wc-rows .wc-cell");
}

const out = outputFolder;
// The form's top, then its foot, each once the page has painted.
async function shot(app, name) {
  for (const [part, top] of [["top", 0], ["foot", 1e6]]) {
    await app.exec(`window.scrollTo({ top: arguments[0], behavior: "instant" })`, top);
    await app.execAsync("requestAnimationFrame(() => requestAnimationFrame(() => done()))");
    await app.screenshot(`invoice-${name}-${part}`);
  }
}

await withApp({}, async (app) => {
  const backupPath = join(app.home, "Documents", "backup.json");
  const pdfPath = join(app.home, "Documents", "invoice.pdf");
  app.scriptDialogs({ save: [backupPath, null, pdfPath] });
  await app.waitFor(".wc-rows .wc-cell");
  await app.waitUntil(`return document.querySelector("main").getAttribute("aria-busy") === "false"`);
  await app.clickButton("Agree");

  // "Client Work A" gets what an invoice needs; "Client Work B" lacks its address.
  for (const [field, text] of [["rate", "80"], ["clientName", "Northwind Traders"], ["clientAddress", "1 Harbour Road\nPorto"],
                               ["deposit", "20"], ["invoicePrefix", "NW-"]]) {
    assert.ok((await call(app, "tracker.editProjectSetting", { id: "1", field, text })).ok);
  }
  assert.ok((await call(app, "tracker.editProjectSetting", { id: "2", field: "rate", text: "50" })).ok);

  // Monday 09:00 to 10:00 as Design, Sunday 10:00 to 10:30 as Review.
  await app.clickButton("Client Work A");
  await app.waitUntil(`return document.querySelector(".wc-project-cell").textContent === "Client Work A"`);
  await saveCells(app, [[0, 36], [0, 37], [0, 38], [0, 39]], "Design");
  await saveCells(app, [[6, 40], [6, 41]], "Review");

  await showTab(app, "Invoices");
  await shot(app, "empty-form");
  assert.deepEqual(await texts(app, "#invoice-project option"), ["Choose a project...", "Client Work A", "Client Work B (Incomplete)", "Internal Project (Incomplete)"]);
  assert.equal(await generateDisabled(app), true);

  // An incomplete project: the red note, the button stays disabled.
  await chooseThisWeek(app, "Client Work B (Incomplete)");
  await app.waitFor(".ci-note.is-warning");
  assert.equal(await generateDisabled(app), true);

  await chooseThisWeek(app, "Client Work A");
  await app.waitUntil(`return document.querySelectorAll(".ci-table tbody tr").length === 2`);
  await shot(app, "ready");
  assert.deepEqual(await texts(app, ".ci-table tbody td"), ["Design", "1", "$80.00", "$80.00", "Review", "0.5", "$80.00", "$40.00"]);
  assert.deepEqual(await summary(app), ["1.5", "$80.00", "$120.00", "$100.00"]);
  assert.equal(await app.text(".ci-deposit"), "Deposit Applied (First Invoice): -$20.00");
  assert.equal(await app.exec(`return document.querySelectorAll(".pe-body [role=row]").length`), 6);
  assert.equal(await generateDisabled(app), false);

  // Cancelling the save dialog keeps the form and stores nothing.
  await app.clickButton("Generate Invoice");
  for (let i = 0; i < 100 && messages(app).length === 0; i++) await sleep(50);
  assert.deepEqual(messages(app), ["Error generating invoice: User cancelled save dialog"]);
  await app.waitUntil(`return document.querySelector(".ci-generate").textContent === "Generate Invoice"`);
  assert.equal(app.stored("timeTracker_invoices"), null);
  assert.equal(await app.exec(`return document.querySelector("#invoice-period-start").value`), dayOf(monday));

  // Saving writes the PDF, then stores the invoice and starts the form afresh.
  await app.clickButton("Generate Invoice");
  for (let i = 0; i < 100 && messages(app).length < 2; i++) await sleep(50);
  const saveCalls = app.dialogCalls().filter((c) => c.kind === "save");
  const number = `NW-${dayOf(today).slice(0, 4)}${dayOf(today).slice(5, 7)}-001`;
  assert.equal(saveCalls.at(-1).proposedName, `${number}.pdf`);
  assert.deepEqual(saveCalls.at(-1).filters, [{ name: "PDF Files", extensions: ["pdf"] }]);
  assert.equal(messages(app)[1], `Invoice generated successfully!\nSaved to: ${pdfPath}`);
  const [invoice] = JSON.parse(app.stored("timeTracker_invoices"));
  assert.deepEqual(
    [invoice.invoiceNumber, invoice.invoiceDate, invoice.periodStart, invoice.periodEnd, invoice.hours, invoice.subtotal,
     invoice.deposit, invoice.total, invoice.status, invoice.timeEntryIds.length],
    [number, dayOf(today), dayOf(monday), dayOf(sunday), 1.5, 120, 20, 100, "unsent", 6],
  );
  assert.ok(existsSync(pdfPath));
  copyFileSync(pdfPath, join(out, "invoice-generated.pdf"));
  const pdfText = execFileSync("pdftotext", ["-layout", pdfPath, "-"]).toString();
  for (const shown of [number, "Northwind Traders", "Porto", "Design", "Review", "$120.00", "-$20.00", "$100.00"]) {
    assert.ok(pdfText.includes(shown), `the PDF shows ${shown}`);
  }
  await app.waitUntil(`return document.querySelector("#invoice-project").value === ""`);
  assert.equal(await app.exec(`return document.querySelector("#invoice-period-end").value`), dayOf(today));

  // The billed week: nothing left, the deposit noted.
  await chooseThisWeek(app, "Client Work A");
  await app.waitFor(".im-alert.tone-yellow");
  await shot(app, "nothing-left");
  assert.deepEqual(await summary(app), ["0 (6 excluded)", "$80.00", "$0.00", "$0.00"]);
  assert.equal(await app.text(".ci-deposit-note"), "Note: Project deposit ($20.00) was applied to the first invoice");
  assert.equal(await app.exec(`return document.querySelectorAll(".pe-row.is-invoiced").length`), 6);
  assert.equal(await generateDisabled(app), true);

  // A billed cell saved again with another description stays billed.
  await showTab(app, "Time Tracker");
  await saveCells(app, [[0, 36]], "Design, revised");
  const entries = JSON.parse(app.stored("timeTracker_timeEntries"));
  assert.ok(invoice.timeEntryIds.includes(entries.at(-1).id));
  const projectSummary = await call(app, "tracker.projectSummary", { id: "1" });
  assert.deepEqual([...new Set(projectSummary.result.rows.map((row) => row.status))], ["unsent"]);
  await showTab(app, "Invoices");
  await chooseThisWeek(app, "Client Work A");
  await app.waitFor(".im-alert.tone-yellow");
  assert.deepEqual(await summary(app), ["0 (6 excluded)", "$80.00", "$0.00", "$0.00"]);

  // A deposit larger than the work: the refusal, and the amount due in red.
  for (const [field, text] of [["rate", "10"], ["clientName", "Own"], ["clientAddress", "Here"], ["deposit", "500"]]) {
    assert.ok((await call(app, "tracker.editProjectSetting", { id: "3", field, text })).ok);
  }
  await showTab(app, "Time Tracker");
  await app.clickButton("Internal Project");
  await app.waitUntil(`return document.querySelector(".wc-project-cell").textContent === "Internal Project"`);
  await saveCells(app, [[2, 40]], "Planning");
  await showTab(app, "Invoices");
  await chooseThisWeek(app, "Internal Project");
  await app.waitFor(".im-alert.tone-red");
  await shot(app, "refusal");
  assert.equal(
    await app.text(".im-alert.tone-red p"),
    "The amount due ($-497.50) is zero or negative. The deposit amount exceeds the work completed. " +
      "Please add more billable time or adjust the project settings.",
  );
  assert.equal(await app.exec(`return document.querySelector(".ci-figure-value.tone-negative").textContent`), "$-497.50");
  assert.equal(await generateDisabled(app), true);
  console.log(`screenshots in ${out}`);
});
