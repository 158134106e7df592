// The invoice history and the invoice settings with real clicks and typing: the status cycle one step a
// press (an ignored invoice frees its time, billed time stays in the calendar, a deleted project leaves
// "Unknown Project"), the details at three widths, the delete dialog that only its buttons end, the logo
// uploaded and removed, and the header block stored at every keystroke; the next invoice carries the logo
// and the header.
import { execFileSync } from "node:child_process";
import { copyFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { withApp, assert, sleep, outputFolder } from "./harness.mjs";
import { call } from "./native_calls.mjs";

const texts = (app, selector) =>
  app.exec(`return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim())`, selector);
const messages = (app) => app.dialogCalls().filter((c) => c.kind === "message").map((c) => c.text);
async function messageCount(app, count) {
  for (let i = 0; i < 200 && messages(app).length < count; i++) await sleep(50);
  assert.equal(messages(app).length, count, `message boxes: ${JSON.stringify(messages(app))}`);
  return messages(app).at(-1);
}

async function shot(app, name) {
  await app.execAsync("requestAnimationFrame(() => requestAnimationFrame(() => done()))");
  return app.screenshot(`history-${name}`);
}

async function showManagerTab(app, label) {
  await app.clickButton(label);
  await app.waitUntil(`return document.querySelector(".im-tab.is-active")?.textContent === arguments[0]`, 5000, label);
}

const row = (number) => `tr.ih-row[data-number="${number}"]`;
const details = (number) => `tr.ih-details-row[data-number="${number}"]`;
const badge = (app, number) => app.text(`${row(number)} .ih-badge`);
const storedInvoices = (app) => JSON.parse(app.stored("timeTracker_invoices") ?? "[]");

await withApp({}, async (app) => {
  const documents = join(app.home, "Documents");
  const logoPath = join(documents, "logo.png");
  execFileSync("convert", ["-size", "480x240", "gradient:#1d4ed8-#93c5fd", "-fill", "white", "-draw",
                           "circle 120,120 120,40", logoPath]);
  // 141 bytes: a 1 x 1 picture whose text chunk says it holds 2 GB.
  const claimsPath = join(documents, "claims.png");
  const header = Buffer.from("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489", "hex");
  const claim = Buffer.concat([Buffer.from("7ffffff074455874436f6d6d656e7400", "hex"), Buffer.alloc(92, "x")]);
  writeFileSync(claimsPath, Buffer.concat([header, claim]));
  app.scriptDialogs({
    save: [join(documents, "backup.json"), join(documents, "first.pdf"), join(documents, "second.pdf"),
           join(documents, "branded.pdf")],
    open: [logoPath, claimsPath],
    confirm: [true],
  });
  await app.waitFor(".wc-rows .wc-cell");
  await app.waitUntil(`return document.querySelector("main").getAttribute("aria-busy") === "false"`);
  await app.clickButton("Agree");

  // Two billable projects with a quarter-hour each on 3 March 2025.
  const settings = {
    1: [["rate", "80"], ["clientName", "Northwind Traders"], ["clientAddress", "1 Harbour Road\nPorto"],
        ["clientEmail", "billing@northwind.example"], ["deposit", "10"]],
    2: [["rate", "50"], ["clientName", "Contoso"], ["clientAddress", "2 Main Street"]],
  };
  for (const [id, fields] of Object.entries(settings)) {
    for (const [field, text] of fields) assert.ok((await call(app, "tracker.editProjectSetting", { id, field, text })).ok);
    assert.ok((await call(app, "tracker.selectProject", { projectId: id })).ok);
    assert.ok((await call(app, "tracker.saveCells", { cells: ["2025-03-03|36", "2025-03-03|37"], description: "Work" })).ok);
  }
  await app.clickButton("Invoices");
  await app.waitFor("#invoice-project");
  await showManagerTab(app, "Invoice History");
  await app.waitFor(".ih-empty");
  assert.equal(await app.text(".ih-empty"), "No invoices created yet.");
  await shot(app, "empty");

  // Two invoices, generated as the Create tab does.
  const march = { periodStart: "2025-03-01", periodEnd: "2025-03-31" };
  for (const projectId of ["1", "2"]) {
    const generated = await call(app, "invoice.generate", { projectId, ...march });
    assert.ok(generated.ok && generated.result.success, JSON.stringify(generated));
  }
  const [first, second] = storedInvoices(app).map((invoice) => invoice.invoiceNumber);
  await showManagerTab(app, "Create Invoice");
  await showManagerTab(app, "Invoice History");
  await app.waitFor(row(second));
  assert.deepEqual(await texts(app, ".ih-table thead th"), ["", "Invoice #", "Project", "Date", "Amount", "Status"]);
  const today = new Date();
  const todayShown = `${today.getMonth() + 1}/${today.getDate()}/${today.getFullYear()}`;
  assert.deepEqual(await texts(app, `${row(first)} td`), ["", first, "Client Work A", todayShown, "$30.00", "unsent"]);
  assert.equal(await app.text(`${row(second)} td:nth-child(5)`), "$25.00");

  // Expanded: the details, the arrow's label turned.
  await app.click(`${row(first)} .ih-expand`);
  await app.waitFor(`${details(first)} .ih-value`);
  assert.equal(await app.exec(`return document.querySelector(arguments[0]).getAttribute("aria-label")`, `${row(first)} .ih-expand`), "Collapse");
  const shown = await app.text(details(first));
  for (const text of ["Invoice Details", "Period:", "3/1/2025 - 3/31/2025", "Time & Rate", "0.5", "$80.00", "$40.00",
                      "Deposit Applied:", "-$10.00", "Total Amount:", "$30.00", "Project Information",
                      "Northwind Traders", "billing@northwind.example", "Delete Invoice"]) {
    assert.ok(shown.includes(text), `the details show ${text}`);
  }
  assert.equal(await app.exec(`return getComputedStyle(document.querySelector(".ih-address .ih-value")).whiteSpace`), "pre-line");
  // The window is never narrower than 800 pixels, so the one-column layout below 768 is not reachable here.
  for (const [width, columns, fits] of [[1200, 3, "innerWidth >= 1024"], [900, 2, "innerWidth >= 768 && innerWidth < 1024"]]) {
    await app.request("POST", "/window/rect", { width, height: 800 });
    await app.waitUntil(`return ${fits}`);
    const tracks = await app.exec(`return getComputedStyle(document.querySelector(".ih-details")).gridTemplateColumns.split(" ").length`);
    assert.equal(tracks, columns, `${columns} columns at ${width} px`);
    await shot(app, `expanded-${width}`);
  }
  await app.request("POST", "/window/rect", { width: 1200, height: 800 });
  await app.waitUntil(`return innerWidth >= 1024`);
  await app.click(`${row(first)} .ih-expand`);
  await app.waitUntil(`return document.querySelector(arguments[0]) === null`, 5000, details(first));
  await shot(app, "collapsed");

  // One press, one step: unsent, sent, paid, ignored, unsent. Ignored frees the time and the deposit.
  const periodOfFirst = { projectId: "1", ...march };
  for (const expected of ["sent", "paid", "ignored"]) {
    await app.click(`${row(first)} .ih-badge`);
    await app.waitUntil(`return document.querySelector(arguments[0]).textContent === arguments[1]`, 5000, `${row(first)} .ih-badge`, expected);
  }
  assert.equal(await app.exec(`return document.querySelector(arguments[0]).title`, `${row(first)} .ih-badge`),
               "Click to change status (currently: ignored, next: unsent)");
  const freed = (await call(app, "invoice.createView", periodOfFirst)).result;
  assert.equal(freed.canGenerate, true);
  assert.equal(freed.summary.deposit, "Deposit Applied (First Invoice): -$10.00");
  await app.click(`${row(first)} .ih-badge`);
  await app.waitUntil(`return document.querySelector(arguments[0]).textContent === "unsent"`, 5000, `${row(first)} .ih-badge`);
  assert.equal(storedInvoices(app)[0].status, "unsent");
  assert.equal((await call(app, "invoice.createView", periodOfFirst)).result.nothingLeft, true);

  // Billed time stays in the calendar: "Delete Selected" over it and an unbilled cell deletes only the latter,
  // and the message box names the invoice.
  assert.ok((await call(app, "tracker.selectProject", { projectId: "1" })).ok);
  assert.ok((await call(app, "tracker.saveCells", { cells: ["2025-03-05|40"], description: "Extra" })).ok);
  const beforeLocked = messages(app).length;
  assert.ok((await call(app, "tracker.deleteCells", { cells: ["2025-03-05|40", "2025-03-03|36"] })).ok);
  assert.equal(await messageCount(app, beforeLocked + 1),
               `This time is on invoice ${first}. Set that invoice to "ignored" to change it.`);
  const entriesOfFirst = JSON.parse(app.stored("timeTracker_timeEntries")).filter((entry) => entry.projectId === "1");
  assert.deepEqual(entriesOfFirst.map((entry) => `${entry.day}|${entry.timeSlot}`), ["2025-03-03|36", "2025-03-03|37"]);

  // A deleted project: "Unknown Project", and no project section.
  assert.ok((await call(app, "tracker.deleteProject", { id: "2" })).ok);
  await showManagerTab(app, "Create Invoice");
  await showManagerTab(app, "Invoice History");
  await app.waitUntil(`return document.querySelector(arguments[0])?.textContent === "Unknown Project"`, 5000, `${row(second)} td:nth-child(3)`);
  await app.click(`${row(second)} .ih-expand`);
  await app.waitFor(`${details(second)} .ih-value`);
  assert.equal(await app.exec(`return document.querySelector(arguments[0] + " .ih-project-group")`, details(second)), null);

  // The delete dialog: the backdrop and Escape do nothing, Cancel keeps the invoice, Delete removes it.
  await app.click(`${details(second)} .ih-delete`);
  await app.waitFor(".di-dialog");
  assert.equal(await app.text(".di-message"), `Are you sure you want to delete invoice ${second}? This action cannot be undone.`);
  // The screenshot can lag a frame behind a dialog that has just opened.
  await sleep(300);
  await shot(app, "delete-dialog");
  await app.assertFocusTrapped(".di-dialog");
  await app.clickAt(10, 790);
  await app.keys("\uE00C");
  await sleep(200);
  assert.notEqual(await app.exec(`return document.querySelector(".di-dialog")`), null);
  await app.click(".di-cancel");
  await app.waitUntil(`return document.querySelector(".di-dialog") === null`);
  assert.equal(storedInvoices(app).length, 2);
  await app.click(`${details(second)} .ih-delete`);
  await app.waitFor(".di-dialog");
  await app.click(".di-confirm");
  await app.waitUntil(`return document.querySelector(arguments[0]) === null`, 5000, row(second));
  assert.deepEqual(storedInvoices(app).map((invoice) => invoice.invoiceNumber), [first]);

  // Settings: no logo, then one uploaded.
  await showManagerTab(app, "Settings");
  await app.waitFor(".ls-upload");
  assert.equal(await app.text(".ls-upload"), "Upload Logo");
  assert.equal(await app.exec(`return document.querySelector(".ls-remove")`), null);
  await shot(app, "settings-no-logo");
  const before = messages(app).length;
  await app.click(".ls-upload");
  assert.equal(await messageCount(app, before + 1), "Logo uploaded successfully!");
  await app.waitUntil(`return document.querySelector("img.ls-preview")?.naturalWidth > 0`);
  assert.equal(await app.text(".ls-upload"), "Replace Logo");
  assert.ok(app.stored("brindle_invoice_logo").startsWith("data:image/png;base64,iVBOR"));

  // A file that claims far more than it holds is refused, and the logo stays.
  const logo = app.stored("brindle_invoice_logo");
  const beforeClaims = messages(app).length;
  await app.click(".ls-upload");
  assert.equal(await messageCount(app, beforeClaims + 1), "Error uploading logo: the file is not a usable PNG image");
  assert.equal(app.stored("brindle_invoice_logo"), logo);
  await app.waitUntil(`return document.querySelector("img.ls-preview")?.naturalWidth > 0`);

  // The header block: every keystroke stored; "Clear Header" stores the empty text.
  await app.click("#invoice-header-block");
  await app.type("#invoice-header-block", "Ana Lima Studio\uE007Porto");  // \uE007: the Enter key
  await app.waitUntil(`return document.querySelector(".hb-clear") !== null`);
  for (let i = 0; i < 100 && app.stored("timeTracker_headerBlock") !== JSON.stringify("Ana Lima Studio\nPorto"); i++) await sleep(50);
  assert.equal(app.stored("timeTracker_headerBlock"), JSON.stringify("Ana Lima Studio\nPorto"));
  await shot(app, "settings-logo");
  await app.click(".hb-clear");
  await app.waitUntil(`return document.querySelector("#invoice-header-block").value === ""`);
  for (let i = 0; i < 100 && app.stored("timeTracker_headerBlock") !== '""'; i++) await sleep(50);
  assert.equal(app.stored("timeTracker_headerBlock"), '""');
  assert.equal(await app.exec(`return document.querySelector(".hb-clear")`), null);
  await app.type("#invoice-header-block", "Ana Lima Studio\uE007Design and illustration");

  // The next invoice carries both.
  assert.ok((await call(app, "tracker.selectProject", { projectId: "1" })).ok);
  assert.ok((await call(app, "tracker.saveCells", { cells: ["2025-03-04|40", "2025-03-04|41"], description: "Sketches" })).ok);
  const branded = await call(app, "invoice.generate", { projectId: "1", ...march });
  assert.ok(branded.result.success, JSON.stringify(branded));
  const pdf = join(documents, "branded.pdf");
  copyFileSync(pdf, join(outputFolder, "history-branded-invoice.pdf"));
  const pdfText = execFileSync("pdftotext", [pdf, "-"]).toString();
  assert.ok(pdfText.includes("Ana Lima Studio") && pdfText.includes("Design and illustration"), pdfText);
  assert.match(execFileSync("pdfimages", ["-list", pdf]).toString(), /image\s+400\s+200\s+rgb/);

  // Removing the logo after the native confirmation.
  await showManagerTab(app, "Create Invoice");
  await showManagerTab(app, "Settings");
  await app.waitFor(".ls-remove");
  const beforeRemove = messages(app).length;
  await app.click(".ls-remove");
  assert.equal(await messageCount(app, beforeRemove + 1), "Logo removed successfully!");
  assert.deepEqual(app.dialogCalls().filter((c) => c.kind === "confirm").map((c) => c.text), ["Are you sure you want to remove the logo?"]);
  await app.waitUntil(`return document.querySelector(".ls-upload").textContent.trim() === "Upload Logo"`);
  assert.equal(app.stored("brindle_invoice_logo"), null);
});
