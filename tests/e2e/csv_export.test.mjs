// The CSV exports in the running application: a store restored from a backup file with awkward text is
// exported from the settings dialog's two buttons and from the window's File menu, each through the
// save dialog, and the files hold exactly the rows a spreadsheet is to read; a cancelled choice says
// nothing.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { withApp, makeHome, removeHome, assert, until } from "./harness.mjs";

// The exports' own message boxes; the restore that seeds the store has one of its own.
const messages = (app) =>
  app
    .dialogCalls()
    .filter((call) => call.kind === "message" && /^(Exported|Failed to export)/.test(call.text))
    .map((call) => call.text);
const saves = (app) => app.dialogCalls().filter((call) => call.kind === "save");

// Today in the local calendar, as the application names the files.
const today = (() => {
  const now = new Date();
  const two = (n) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
})();

const projects = [
  { id: "p1", name: 'Acme, "Web"', color: "blue", rate: 80, clientName: "=Acme Corp", clientAddress: "1 Road" },
];
const entries = [
  { id: "e1", projectId: "p1", day: "2024-03-04", timeSlot: 36, description: "=cmd|' /C calc'!A0" },
  { id: "e2", projectId: "p1", day: "2024-03-04", timeSlot: 37, description: 'line one\nline two, "quoted" 😀 שלום' },
  { id: "e3", projectId: "p1", day: "2024-03-01", timeSlot: 95 },
];
const invoices = [
  {
    id: "1", projectId: "p1", invoiceNumber: "INV-202403-001", invoiceDate: "2024-03-05", dueDate: "2024-04-04",
    periodStart: "2024-03-01", periodEnd: "2024-03-04", hours: 0.5, rate: 80, subtotal: 40, deposit: 0, total: 40,
    status: "sent", timeEntryIds: ["e1", "e3"],
  },
];

const bom = "\uFEFF";
const entriesCsv =
  bom +
  "Date,Start,End,Hours,Project,Description,Invoice,Rate,Amount\r\n" +
  '2024-03-01,23:45,24:00,0.25,"Acme, ""Web""",,INV-202403-001,80.00,20.00\r\n' +
  "2024-03-04,09:00,09:15,0.25,\"Acme, \"\"Web\"\"\",'=cmd|' /C calc'!A0,INV-202403-001,80.00,20.00\r\n" +
  '2024-03-04,09:15,09:30,0.25,"Acme, ""Web""","line one\nline two, ""quoted"" 😀 שלום",,80.00,20.00\r\n';
const invoicesCsv =
  bom +
  "Number,Project,Client,Invoice Date,Due Date,Period Start,Period End,Hours,Rate,Subtotal,Deposit,Total,Status\r\n" +
  "INV-202403-001,\"Acme, \"\"Web\"\"\",'=Acme Corp,2024-03-05,2024-04-04,2024-03-01,2024-03-04,0.50,80.00,40.00," +
  "0.00,40.00,sent\r\n";

const home = makeHome();
const documents = join(home, "Documents");
const backupPath = join(documents, "backup.json");
const seedPath = join(documents, "seed.json");
writeFileSync(
  seedPath,
  JSON.stringify({
    timeTracker_projects: JSON.stringify(projects),
    timeTracker_timeEntries: JSON.stringify(entries),
    timeTracker_invoices: JSON.stringify(invoices),
    disclaimer: "true",
  }),
);

try {
  await withApp({ home, dialogs: { save: [backupPath] } }, async (app) => {
    await app.waitFor(".disclaimer-dialog");
    await until(() => existsSync(backupPath), "the first backup");
    await app.click(".disclaimer-dialog button");

    // The awkward store comes in through an ordinary restore; the page starts again on it.
    app.scriptDialogs({ open: [seedPath] });
    await app.openSettings();
    await app.click(".settings-restore");
    await app.waitFor(".confirm-dialog");
    await app.exec(`document.body.dataset.beforeRestore = "yes"`);
    await app.click(".confirm-dialog .button-danger");
    let lastError = "";
    await until(
      async () => {
        try {
          return await app.exec(`return document.body.dataset.beforeRestore === undefined
            && document.querySelector(".settings-button") !== null`);
        } catch (error) {
          lastError = error.message; // the page is between documents
          return false;
        }
      },
      "the page after the restore",
      30000,
    ).catch((error) => {
      throw new Error(`${error.message} (last: ${lastError})`);
    });
    assert.equal(app.stored("timeTracker_invoices"), JSON.stringify(invoices));

    await app.openSettings();
    const labels = await app.exec(
      `return [...document.querySelectorAll(".settings-dialog button")].map((b) => b.textContent.trim())`,
    );
    // The whole list of the dialog's buttons is the backup test's to check.
    assert.deepEqual(
      labels.filter((label) => label.startsWith("Export")),
      ["Export Time Entries…", "Export Invoices…"],
    );
    await app.paintedScreenshot("csv-export-settings-dialog");

    // The two buttons: each asks where, writes the file and says so.
    const entriesPath = join(documents, "entries.csv");
    const invoicesPath = join(documents, "invoices.csv");
    app.scriptDialogs({ save: [entriesPath, invoicesPath] });
    await app.click(".settings-export-entries");
    await until(() => messages(app).length === 1, "the time entries' message");
    await app.click(".settings-export-invoices");
    await until(() => messages(app).length === 2, "the invoices' message");
    assert.deepEqual(messages(app), [
      `Exported 3 time entries to ${entriesPath}`,
      `Exported 1 invoice to ${invoicesPath}`,
    ]);
    assert.deepEqual(saves(app).slice(-2), [
      {
        kind: "save",
        title: "Export Time Entries",
        proposedName: `time-entries-${today}.csv`,
        filters: [{ name: "CSV Files", extensions: ["csv"] }],
        rememberedPath: null,
      },
      {
        kind: "save",
        title: "Export Invoices",
        proposedName: `invoices-${today}.csv`,
        filters: [{ name: "CSV Files", extensions: ["csv"] }],
        rememberedPath: entriesPath,
      },
    ]);
    assert.equal(readFileSync(entriesPath, "utf8"), entriesCsv);
    assert.equal(readFileSync(invoicesPath, "utf8"), invoicesCsv);

    // A cancelled choice writes nothing and says nothing; the buttons can be pressed again.
    app.scriptDialogs({ save: [null] });
    await app.click(".settings-export-entries");
    await until(() => saves(app).length === 4, "the cancelled save dialog");
    await until(
      () => app.exec(`return !document.querySelector(".settings-export-entries").disabled`),
      "the buttons enabled again",
    );
    assert.equal(messages(app).length, 2);

    // The File menu runs the same exports, whatever the page shows: F10 opens the menu bar from the window.
    // The dialog is taller than this window: its last button is scrolled to, as the user would.
    await app.exec(`document.querySelector(".settings-done").scrollIntoView({ block: "nearest" })`);
    await app.click(".settings-done");
    const menuPath = join(documents, "from-menu.csv");
    app.scriptDialogs({ save: [menuPath] });
    // The menu bar: the product's menu, then File with its two export items first.
    await app.chooseFirstFileMenuItem(async () => {
      await app.windowShot("csv-export-file-menu");
    });
    await until(() => messages(app).length === 3, "the menu export's message");
    assert.equal(messages(app).at(-1), `Exported 3 time entries to ${menuPath}`);
    assert.equal(saves(app).at(-1).title, "Export Time Entries");
    assert.equal(readFileSync(menuPath, "utf8"), entriesCsv);
  });
} finally {
  removeHome(home);
}
