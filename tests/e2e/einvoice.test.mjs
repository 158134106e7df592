// E-invoices end to end with real typing and clicks: the project's e-invoice option and client country code in
// its settings form (a code that is none refused beside the field), the Create tab holding Generate back while a
// field an e-invoice needs is missing and saying which, the seller's details on the invoice settings tab (an IBAN
// that is none refused beside it), then the invoice generated as a Factur-X PDF, its XML exported from its history
// row and found in the PDF byte for byte, and the PDF saved again the same.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { withApp, assert, sleep, outputFolder, until } from "./harness.mjs";
import { call } from "./native_calls.mjs";
import { chooseThisWeek } from "./this_week.mjs";

const eInvoiceField = (name) => `.project-settings [data-einvoice-field="${name}"]`;
const texts = (app, selector) =>
  app.exec(`return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim())`, selector);

async function openCreateTab(app) {
  await app.clickButton("Invoices");
  await app.waitFor("#invoice-project");
  await chooseThisWeek(app, "Client Work A");
  await app.waitUntil(`return document.querySelectorAll(".ci-table tbody tr").length === 1`);
}

await withApp({}, async (app) => {
  const pdfPath = join(app.home, "Documents", "invoice.pdf");
  const xmlPath = join(app.home, "Documents", "invoice.xml");
  const againPath = join(app.home, "Documents", "invoice-again.pdf");
  app.scriptDialogs({ save: [join(app.home, "Documents", "backup.json"), pdfPath, xmlPath, againPath] });
  await app.waitFor(".pp-card");
  await app.waitUntil(`return document.querySelector("main").getAttribute("aria-busy") === "false"`);
  await app.clickButton("Agree");

  const settings = [["rate", "80"], ["clientName", "Bäckerei <Müller> & Söhne"], ["clientAddress", "Weg 1"],
                    ["currency", "EUR"], ["vatMode", "standard"], ["vatRate", "19"], ["clientVatId", "DE123456789"]];
  for (const [field, text] of settings) {
    assert.ok((await call(app, "tracker.editProjectSetting", { id: "1", field, text })).ok, field);
  }

  // The option and the client's country code, typed in the project's settings form.
  const gear = ".pp-column:nth-child(1) .pp-settings-icon";
  await app.exec(`document.querySelector(arguments[0]).scrollIntoView({ block: "center", behavior: "instant" })`, gear);
  await app.click(gear);
  await app.waitFor(eInvoiceField("eInvoice"));
  await app.exec(`document.querySelector(arguments[0]).scrollIntoView({ block: "center", behavior: "instant" })`,
                 eInvoiceField("eInvoice"));
  await app.click(eInvoiceField("eInvoice"));
  await app.type(eInvoiceField("buyerCountryCode"), "d1");
  await until(async () => (await texts(app, ".project-settings .field-message")).includes(
    "Country code must be two letters, such as DE."), "the country code's refusal shows");
  await app.type(eInvoiceField("buyerCountryCode"), "\uE003e");
  const stored = () => JSON.parse(app.stored("timeTracker_projects"))[0];
  await until(() => stored().eInvoice === true && stored().buyerCountryCode === "DE", "the option and code are stored");
  assert.deepEqual(await texts(app, ".project-settings .field-message"), []);
  await app.clickButton("Cancel");

  // Monday 09:00 to 10:00.
  await app.clickButton("Client Work A");
  await app.waitUntil(`return document.querySelector(".wc-project-cell").textContent === "Client Work A"`);
  await app.scrollSettled();
  const cells = [36, 37, 38, 39].map((slot) => `[data-cell="${slot}"]`);
  await app.exec(`document.querySelector(arguments[0]).scrollIntoView({ block: "center", behavior: "instant" })`, cells[0]);
  await app.drag(cells);
  await app.waitFor(".entry-dialog");
  await app.type("#entry-description", "Beratung");
  await app.clickButton("Save");
  await app.waitUntil(`return document.querySelector(".entry-dialog") === null`);

  // Nothing of the seller is known yet: the Create tab says what is missing first and Generate stays off.
  await openCreateTab(app);
  await app.waitFor(".im-alert.tone-red");
  assert.deepEqual(await texts(app, ".im-alert.tone-red p"), ["E-invoice: the seller's legal name is missing"]);
  assert.equal(await app.exec(`return document.querySelector(".ci-generate").disabled`), true);

  // The seller's details, typed on the invoice settings tab.
  await app.clickButton("Settings", ".invoice-manager");
  await app.waitFor("#seller-iban");
  await app.type("#seller-vat-id", "FR40303265045");
  await app.type("#seller-legal-name", "Atelier Lumen SARL");
  await app.type("#seller-country-code", "FR");
  await app.type("#seller-iban", "FR76 3000 6000 0112 3456 7890 180");
  await app.waitUntil(`return document.querySelector(".st-refusal")?.textContent === arguments[0]`, 10000,
                      "IBAN is not valid: check its letters and digits.");
  await app.type("#seller-iban", "\uE0039");
  await app.waitUntil(`return document.querySelector(".st-refusal") === null`);
  await until(async () => (await call(app, "invoice.sellerDetails")).result.iban === "FR7630006000011234567890189",
              "the IBAN is stored");

  await app.clickButton("Time Tracker");
  await app.waitFor(".wc-rows .wc-cell");
  await openCreateTab(app);
  await app.waitUntil(`return !document.querySelector(".ci-generate").disabled`);
  assert.equal(await app.exec(`return document.querySelector(".im-alert.tone-red") === null`), true);
  await app.clickButton("Generate Invoice");
  for (let i = 0; i < 200 && !existsSync(pdfPath); i++) await sleep(50);
  assert.ok(existsSync(pdfPath), "the PDF was written");
  await app.waitUntil(`return document.querySelector("#invoice-project").value === ""`);

  // The history row's details offer the XML, saved where the user chooses.
  await app.clickButton("Invoice History");
  await app.waitFor("tr.ih-row .ih-expand");
  await app.click("tr.ih-row .ih-expand");
  await app.waitFor(".ih-export-xml");
  await app.click(".ih-export-xml");
  for (let i = 0; i < 200 && !existsSync(xmlPath); i++) await sleep(50);
  assert.ok(existsSync(xmlPath), "the XML was written");
  const xml = readFileSync(xmlPath, "utf8");
  for (const shown of ["<ram:TypeCode>380</ram:TypeCode>", "<ram:Name>Bäckerei &lt;Müller&gt; &amp; Söhne</ram:Name>",
                       "<ram:IBANID>FR7630006000011234567890189</ram:IBANID>", "<ram:CountryID>DE</ram:CountryID>",
                       "<ram:DuePayableAmount>95.20</ram:DuePayableAmount>"]) {
    assert.ok(xml.includes(shown), `the XML holds ${shown}`);
  }
  // The generated PDF is the e-invoice: a clean file that carries the same XML, byte for byte.
  execFileSync("qpdf", ["--check", pdfPath]);
  const attached = join(app.home, "attached.xml");
  execFileSync("pdfdetach", ["-save", "1", "-o", attached, pdfPath]);
  assert.ok(readFileSync(attached).equals(readFileSync(xmlPath)), "the PDF carries the exported XML");
  execFileSync("pdftoppm", ["-png", "-r", "60", "-f", "1", "-l", "1", pdfPath, join(outputFolder, "einvoice-pdf")]);
  const saves = app.dialogCalls().filter((c) => c.kind === "save");
  const number = JSON.parse(app.stored("timeTracker_invoices"))[0].invoiceNumber;
  assert.equal(saves.at(-1).proposedName, `${number}.xml`);

  // Saved again from its record, the e-invoice is the same file.
  await app.clickButton("Save PDF Again");
  const first = readFileSync(pdfPath);
  await until(() => existsSync(againPath) && readFileSync(againPath).length >= first.length, "the PDF saved again");
  assert.ok(readFileSync(againPath).equals(first), "the e-invoice saved again is the first one byte for byte");
});
