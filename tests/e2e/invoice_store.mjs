// Long invoice histories for the history tests: the invoices made up, and brought into the running application
// through an ordinary restore from a backup file.
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { assert, makeHome, until } from "./harness.mjs";

export const longProjectName =
  "Harbour Authority of the Northern Coast: Renewal of the Passenger Terminal and its Waiting Halls";
export const projects = [
  { id: "p1", name: "Studio Lima", color: "blue", rate: 80 },
  { id: "p2", name: longProjectName, color: "green", rate: 95 },
];
const statuses = ["unsent", "sent", "paid", "ignored"];

/** Invoice `index` of a made-up history: a day apart from 1 January 2014, every seventh of the long-named project. */
export function madeUpInvoice(index) {
  const day = new Date(Date.UTC(2014, 0, 1) + index * 86_400_000).toISOString().slice(0, 10);
  return {
    id: `i${index}`,
    projectId: index % 7 === 3 ? "p2" : "p1",
    invoiceNumber: `INV-${String(index + 1).padStart(5, "0")}`,
    invoiceDate: day,
    dueDate: day,
    periodStart: day,
    periodEnd: day,
    hours: 1,
    rate: 80,
    subtotal: 100 + index,
    deposit: 0,
    total: 100 + index,
    status: statuses[index % statuses.length],
    timeEntryIds: [],
  };
}

/** The cells of invoice `index`'s row as the history shows them. */
export function shownRow(index) {
  const invoice = madeUpInvoice(index);
  const [year, month, day] = invoice.invoiceDate.split("-").map(Number);
  const project = projects.find((p) => p.id === invoice.projectId).name;
  return ["", invoice.invoiceNumber, project, `${month}/${day}/${year}`, `$${invoice.total}.00`, invoice.status];
}

/**
 * Starts the application on a store of `count` made-up invoices: the first backup is let through, the
 * disclaimer agreed to, and the backup file of that store restored; answers once the page has started again.
 */
export async function restoreInvoices(app, count, name = `invoices-${count}`) {
  const documents = join(app.home, "Documents");
  const seed = join(documents, `${name}.json`);
  const invoices = Array.from({ length: count }, (_, index) => madeUpInvoice(index));
  writeFileSync(
    seed,
    JSON.stringify({
      timeTracker_projects: JSON.stringify(projects),
      timeTracker_timeEntries: "[]",
      timeTracker_invoices: JSON.stringify(invoices),
      disclaimer: "true",
    }),
  );
  app.scriptDialogs({ open: [seed] });
  await app.openSettings();
  await app.click(".settings-restore");
  await app.waitFor(".confirm-dialog");
  await app.exec(`document.body.dataset.beforeRestore = "yes"`);
  await app.click(".confirm-dialog .button-danger");
  await until(
    async () => {
      try {
        return await app.exec(`return document.body.dataset.beforeRestore === undefined
          && document.querySelector(".settings-button") !== null`);
      } catch {
        return false; // the page is between documents
      }
    },
    "the page after the restore",
    30000,
  );
}

/**
 * Every history row wholly or partly in the window below the top bar, as [index, cell texts, top, bottom]; a row
 * whose invoice has not come yet has null for its texts.
 */
export const rowsInView = (app) =>
  app.exec(`
    const top = document.querySelector(".top-bar").getBoundingClientRect().bottom;
    return [...document.querySelectorAll(".ih-table tbody tr[data-index]")]
      .map((tr) => [tr, tr.getBoundingClientRect()])
      .filter(([, box]) => box.bottom > top && box.top < innerHeight)
      .map(([tr, box]) => [Number(tr.dataset.index), tr.classList.contains("ih-row") ? [...tr.cells].map((td) => td.textContent) : null,
                           box.top, box.bottom]);`);

/** A first start on a store of `count` made-up invoices, shown in the Invoice History tab once its rows have come. */
export async function openLongHistory(app, count) {
  await firstStart(app);
  await restoreInvoices(app, count);
  await app.clickButton("Invoices");
  await app.waitFor("#invoice-project");
  await app.clickButton("Invoice History");
  await app.waitFor(".ih-row");
}

/** The first start: the first backup written to Documents, then the disclaimer agreed to. */
export async function firstStart(app) {
  const backupPath = join(app.home, "Documents", "backup.json");
  await app.waitFor(".disclaimer-dialog");
  await until(() => existsSync(backupPath), "the first backup");
  await app.click(".disclaimer-dialog button");
  assert.ok(existsSync(backupPath));
}

/** withApp's options for a fresh home whose first backup goes to Documents. */
export function freshHome() {
  const home = makeHome();
  return { home, dialogs: { save: [join(home, "Documents", "backup.json")] } };
}
