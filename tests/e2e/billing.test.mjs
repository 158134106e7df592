// Billing end to end with real typing: a project's currency, invoice language and VAT set in its settings form
// (each keystroke stored, the core's refusals, the client VAT ID's warning and the reverse-charge notice shown
// as they come and go), the seller's tax details on the invoice settings tab, the Create tab's amounts in
// euros with the VAT line, Generate held back while the billing settings stop the invoice, and a German PDF.
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { withApp, assert, sleep, outputFolder } from "./harness.mjs";
import { call } from "./native_calls.mjs";
import { chooseThisWeek } from "./this_week.mjs";


const storedProject = (app) => JSON.parse(app.stored("timeTracker_projects"))[0];
const field = (name) => `.project-settings [data-field="${name}"]`;
const texts = (app, selector) =>
  app.exec(`return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim())`, selector);
const generateDisabled = (app) => app.exec(`return document.querySelector(".ci-generate").disabled`);

// Waits until the stored project satisfies `check`, as every keystroke's call lands.
async function storedSettles(app, check) {
  for (const end = Date.now() + 10000; ; await sleep(50)) {
    const project = storedProject(app);
    if (check(project)) return project;
    if (Date.now() > end) assert.fail(`the store never settled: ${JSON.stringify(project)}`);
  }
}

// Waits until the texts of `selector` are exactly `expected`, as each change's checks are read back.
async function textsSettle(app, selector, expected) {
  for (const end = Date.now() + 10000; ; await sleep(50)) {
    const shown = await texts(app, selector);
    if (JSON.stringify(shown) === JSON.stringify(expected)) return;
    if (Date.now() > end) assert.deepEqual(shown, expected);
  }
}
const messagesSettle = (app, expected) => textsSettle(app, ".project-settings .field-message", expected);
const amountLabels = `.ps-setting:has(${["rate", "deposit"].map((name) => `[data-field="${name}"]`).join(", ")}) .ps-label`;

// A real click on a list's choice, which the driver turns into the choice a user makes.
async function choose(app, name, value) {
  await app.click(`${field(name)} option[value="${value}"]`);
}

// The first project's settings, its gear brought to the middle of the window, clear of the sticky bar.
async function openSettings(app) {
  const gear = ".pp-column:nth-child(1) .pp-settings-icon";
  await app.exec(`document.querySelector(arguments[0]).scrollIntoView({ block: "center", behavior: "instant" })`, gear);
  await app.click(gear);
  await app.waitFor(field("currency"));
}

async function openCreateTab(app) {
  await app.clickButton("Invoices");
  await app.waitFor("#invoice-project");
  await chooseThisWeek(app, "Client Work A");
  await app.waitUntil(`return document.querySelectorAll(".ci-table tbody tr").length === 1`);
}

async function paintedAt(app, selector, name) {
  await app.exec(`document.querySelector(arguments[0]).scrollIntoView({ block: "center", behavior: "instant" })`, selector);
  await app.paintedScreenshot(name);
}

await withApp({}, async (app) => {
  // The first save dialog asks where backups go; the second where the invoice goes.
  const pdfPath = join(app.home, "Documents", "rechnung.pdf");
  const againPath = join(app.home, "Documents", "rechnung-again.pdf");
  app.scriptDialogs({ save: [join(app.home, "Documents", "backup.json"), pdfPath, againPath] });
  await app.waitFor(".pp-card");
  await app.waitUntil(`return document.querySelector("main").getAttribute("aria-busy") === "false"`);
  await app.clickButton("Agree");

  await openSettings(app);
  // A project without billing settings: every billing field empty, the two lists on no choice.
  assert.deepEqual(
    await app.exec(`return [...document.querySelectorAll(".project-settings [data-field]")].slice(7).map((f) => f.value)`),
    ["", "", "", "", ""],
  );
  assert.equal(await app.exec(`return document.querySelector(arguments[0]).selectedIndex`, field("vatMode")), -1);
  assert.equal(await app.exec(`return document.querySelector(arguments[0]) === null`, field("vatRate")), true);
  assert.ok(
    await app.exec(
      `return [...document.querySelector(arguments[0]).list.options].some((o) => o.value === "EUR — Euro")`,
      field("currency"),
    ),
    "the currency list offers EUR — Euro",
  );
  assert.deepEqual(await texts(app, amountLabels), ["Hourly Rate ($)", "Deposit Paid ($)"]);

  await app.type(field("rate"), "80");
  await app.type(field("clientName"), "Bäckerei Müller GmbH");
  await app.type(field("clientAddress"), "Hauptstraße 1\uE00710115 Berlin");

  // A currency that is no code is refused and not stored; the refusal goes once the code is typed.
  await app.type(field("currency"), "EURO");
  await messagesSettle(app, ["Currency must be a three-letter ISO 4217 code, such as EUR."]);
  await app.type(field("currency"), "\uE003");
  await messagesSettle(app, []);
  await storedSettles(app, (project) => project.currency === "EUR");
  await textsSettle(app, amountLabels, ["Hourly Rate (€)", "Deposit Paid (€)"]);

  await choose(app, "invoiceLanguage", "de-DE");
  // Reverse charge without the client's VAT ID: the form says what would stop the invoice.
  await choose(app, "vatMode", "reverseCharge");
  await messagesSettle(app, ["Reverse charge needs the client's VAT ID: enter it in the project settings."]);
  await choose(app, "vatMode", "standard");
  await app.waitFor(field("vatRate"));
  await messagesSettle(app, []);
  await app.type(field("vatRate"), "19");
  // A client VAT ID too short for its country is stored with a warning, which goes once it is whole.
  await app.type(field("clientVatId"), "DE12");
  await messagesSettle(app, ["This does not look like a VAT ID of DE. Please check it."]);
  await app.type(field("clientVatId"), "3456789");
  await messagesSettle(app, []);
  await app.type(field("paymentTermsDays"), "14");
  const project = await storedSettles(app, (stored) => stored.paymentTermsDays === 14);
  assert.deepEqual(
    [project.rate, project.currency, project.invoiceLanguage, project.vatMode, project.vatRate, project.clientVatId],
    [80, "EUR", "de-DE", "standard", 19, "DE123456789"],
  );
  await paintedAt(app, field("vatMode"), "billing-form");

  // The form opened again starts from what was stored, the currency with its name.
  await app.clickButton("Cancel");
  await openSettings(app);
  await app.waitFor(field("vatRate"));
  assert.deepEqual(
    await app.exec(
      `return ["currency", "invoiceLanguage", "vatMode", "vatRate", "clientVatId", "paymentTermsDays"]
         .map((name) => document.querySelector('.project-settings [data-field="' + name + '"]').value)`,
    ),
    ["EUR — Euro", "de-DE", "standard", "19", "DE123456789", "14"],
  );
  await app.clickButton("Cancel");

  // Monday 09:00 to 10:30 as Beratung.
  await app.clickButton("Client Work A");
  await app.waitUntil(`return document.querySelector(".wc-project-cell").textContent === "Client Work A"`);
  await app.scrollSettled();
  const cells = [36, 37, 38, 39, 40, 41].map((slot) => `[data-cell="${slot}"]`);
  await app.exec(`document.querySelector(arguments[0]).scrollIntoView({ block: "center", behavior: "instant" })`, cells[0]);
  await app.drag(cells);
  await app.waitFor(".entry-dialog");
  await app.exec(`document.querySelector("#entry-description").value = ""`);
  await app.type("#entry-description", "Beratung");
  await app.clickButton("Save");
  await app.waitUntil(`return document.querySelector(".entry-dialog") === null`);

  // The seller's tax details, typed on the invoice settings tab, are stored as they are typed.
  await app.clickButton("Invoices");
  await app.waitFor("#invoice-project");
  await app.clickButton("Settings", ".invoice-manager");
  await app.waitFor("#seller-vat-id");
  await app.type("#seller-vat-id", "DE999999999");
  await app.type("#seller-tax-number", "12/345/67890");
  for (const end = Date.now() + 10000; ; await sleep(50)) {
    const seller = (await call(app, "invoice.sellerDetails")).result;
    if (seller.taxNumber === "12/345/67890") {
      assert.deepEqual(seller, { vatId: "DE999999999", taxNumber: "12/345/67890" });
      break;
    }
    assert.ok(Date.now() < end, `the seller's details were never stored: ${JSON.stringify(seller)}`);
  }
  await paintedAt(app, "#seller-vat-id", "billing-seller-details");

  // 1.5 h at 80 €: 120 € net, 22.80 € VAT, 142.80 € due.
  await app.clickButton("Time Tracker");
  await app.waitFor(".wc-rows .wc-cell");
  await openCreateTab(app);
  assert.deepEqual(await texts(app, ".ci-figure-label"), ["Total Hours", "Hourly Rate", "Subtotal", "VAT (19%)", "Amount Due"]);
  assert.deepEqual(await texts(app, ".ci-figure-value"), ["1.5", "€80.00", "€120.00", "€22.80", "€142.80"]);
  assert.deepEqual(await texts(app, ".ci-table tbody td"), ["Beratung", "1.5", "€80.00", "€120.00"]);
  assert.equal(await app.exec(`return document.querySelector(".im-alert") === null`), true);
  assert.equal(await generateDisabled(app), false);
  await paintedAt(app, ".ci-figures", "billing-create-tab");

  // Reverse charge without the client's VAT ID stops the invoice: the refusal shows and Generate stays off.
  for (const [name, text] of [["vatMode", "reverseCharge"], ["clientVatId", ""]]) {
    assert.ok((await call(app, "tracker.editProjectSetting", { id: "1", field: name, text })).ok);
  }
  await app.clickButton("Time Tracker");
  await app.waitFor(".wc-rows .wc-cell");
  await openCreateTab(app);
  await app.waitFor(".im-alert.tone-red");
  assert.deepEqual(await texts(app, ".im-alert.tone-red p"), [
    "Reverse charge needs the client's VAT ID: enter it in the project settings.",
  ]);
  assert.equal(await generateDisabled(app), true);
  await paintedAt(app, ".im-alert", "billing-create-refused");
  for (const [name, text] of [["vatMode", "standard"], ["clientVatId", "DE123456789"]]) {
    assert.ok((await call(app, "tracker.editProjectSetting", { id: "1", field: name, text })).ok);
  }
  await app.clickButton("Time Tracker");
  await app.waitFor(".wc-rows .wc-cell");
  await openCreateTab(app);
  await app.waitUntil(`return !document.querySelector(".ci-generate").disabled`);

  await app.clickButton("Generate Invoice");
  for (let i = 0; i < 200 && !existsSync(pdfPath); i++) await sleep(50);
  await app.waitUntil(`return document.querySelector("#invoice-project").value === ""`);
  assert.ok(existsSync(pdfPath), "the PDF was written");
  copyFileSync(pdfPath, join(outputFolder, "billing-invoice.pdf"));
  const pdfText = execFileSync("pdftotext", ["-layout", pdfPath, "-"]).toString();
  for (const shown of ["RECHNUNGSNR.", "Zwischensumme", "USt. (19 %)", "Gesamtbetrag", "120,00 €", "22,80 €", "142,80 €",
                       "DE999999999", "12/345/67890", "DE123456789", "Bäckerei Müller GmbH"]) {
    assert.ok(pdfText.includes(shown), `the PDF shows ${shown}`);
  }
  execFileSync("pdftoppm", ["-png", "-r", "60", "-f", "1", "-l", "1", pdfPath, join(outputFolder, "billing-invoice")]);

  // Saved again from its record after the client moved and the project was deleted: the same file, byte for byte.
  const edit = { id: "1", field: "clientAddress", text: "Neue Straße 9\n20095 Hamburg" };
  assert.ok((await call(app, "tracker.editProjectSetting", edit)).ok);
  assert.ok((await call(app, "tracker.deleteProject", { id: "1" })).ok);
  await app.clickButton("Invoice History");
  await app.waitFor("tr.ih-row .ih-expand");
  await app.click("tr.ih-row .ih-expand");
  await app.waitFor(".ih-details-actions");
  const financialSummary = await app.exec(
    `return [...document.querySelectorAll(".ih-entries:has(.ih-total) .ih-entry")]
       .map((entry) => [...entry.children].map((part) => part.textContent).join(" "))`,
  );
  assert.deepEqual(financialSummary, ["VAT (19%): €22.80", "Total Amount: €142.80"]);
  await paintedAt(app, ".ih-details", "billing-history-details");
  await app.clickButton("Save PDF Again");
  const first = readFileSync(pdfPath);
  for (let i = 0; i < 200 && !(existsSync(againPath) && statSync(againPath).size >= first.length); i++) await sleep(50);
  assert.ok(existsSync(againPath), "the PDF was saved again");
  assert.ok(readFileSync(againPath).equals(first), "the PDF saved again is the first one byte for byte");
  console.log(`screenshots and the PDF in ${outputFolder}`);
});
