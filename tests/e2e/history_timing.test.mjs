// How fast the invoice history opens in the running window for 100, 1,000 and 10,000 invoices: from a trusted
// click on the "Invoice History" tab to just after the frame that shows the history was painted, 15 openings
// each; the Settings tab's opening is timed too, as the floor any tab pays. With BRINDLE_E2E_REFERENCE_HOST naming another build's test host, the same openings are timed on it
// first, in the same run. The figures are printed and written to history_timing.json in the output folder.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { withApp, assert, outputFolder } from "./harness.mjs";
import { firstStart, freshHome, restoreInvoices, shownRow } from "./invoice_store.mjs";
import { afterPaint, shownToPerson, summary } from "./timing.mjs";

const sizes = [100, 1000, 10_000];
const rounds = 15;
const role = process.env.BRINDLE_HISTORY_TIMING_ROLE ?? "this build";

// Times `rounds` trusted clicks on the manager's tab `tab` (1 Create Invoice, 2 Invoice History, 3 Settings), each
// from the Create Invoice tab, to the frame after an element `shown` matches was painted.
async function timeOpenings(app, tab, shown, check) {
  await app.exec(`
    window.__openTimes = [];
    const record = (ms) => window.__openTimes.push(ms);
    document.addEventListener("click", (event) => {
      const tab = event.target.closest(".im-tab:nth-child(${tab})");
      if (!event.isTrusted || tab === null) return;
      const watch = new MutationObserver(() => {
        if (!document.querySelector(arguments[0])) return;
        watch.disconnect();
        (${afterPaint})(event.timeStamp, record);
      });
      watch.observe(document.body, { childList: true, subtree: true });
    }, true);`, shown);
  const samples = [];
  for (let round = 0; round < rounds; round++) {
    await app.clickButton("Create Invoice");
    await app.waitUntil(`return document.querySelector(arguments[0]) === null`, 10000, shown);
    await shownToPerson(app);
    await app.click(`.im-tab:nth-child(${tab})`);
    await app.waitUntil("return window.__openTimes.length === arguments[0]", 30000, round + 1);
    await check();
    samples.push(await app.exec("return window.__openTimes.at(-1)"));
  }
  return summary(samples);
}

async function measure() {
  const figures = [];
  await withApp(freshHome(), async (app) => {
    await firstStart(app);
    for (const size of sizes) {
      await restoreInvoices(app, size);
      await app.clickButton("Invoices");
      await app.waitFor("#invoice-project");
      const opened = await timeOpenings(app, 2, ".ih-table, .ih-empty", async () =>
        assert.equal(await app.text(".ih-row .ih-number"), shownRow(0)[1]),
      );
      const drawnRows = await app.exec(`return document.querySelectorAll(".ih-table tbody tr.ih-row").length`);
      figures.push({ invoices: size, drawnRows, ...opened });
    }
    // The floor of any tab: the Settings tab, one call and a small panel.
    const settings = await timeOpenings(app, 3, ".ls-upload", async () => {});
    figures.push({ tab: "Settings", ...settings });
  });
  return figures;
}

const results = {};
const reference = process.env.BRINDLE_E2E_REFERENCE_HOST;
if (reference && role === "this build") {
  const file = join(outputFolder, "history_timing_reference.json");
  execFileSync("node", [fileURLToPath(import.meta.url)], {
    env: { ...process.env, BRINDLE_E2E_HOST: reference, BRINDLE_HISTORY_TIMING_ROLE: "reference", BRINDLE_E2E_REFERENCE_HOST: "" },
    stdio: "inherit",
  });
  results.reference = JSON.parse(readFileSync(file, "utf8"));
}
const figures = await measure();
if (role === "reference") {
  writeFileSync(join(outputFolder, "history_timing_reference.json"), JSON.stringify(figures, null, 2));
} else {
  results[role] = figures;
  results.loadAverage = readFileSync("/proc/loadavg", "utf8").trim();
  writeFileSync(join(outputFolder, "history_timing.json"), JSON.stringify(results, null, 2));
  console.log(JSON.stringify(results, null, 2));
}
