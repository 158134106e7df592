// How fast the invoice history opens in the running window for 100, 1,000 and 10,000 invoices: from a trusted
// click on the "Invoice History" tab to just after the frame that shows the history was painted, 15 openings
// each. With BRINDLE_E2E_REFERENCE_HOST naming another build's test host, the same openings are timed on it
// first, in the same run. The figures are printed and written to history_timing.json in the output folder.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { withApp, assert, outputFolder } from "./harness.mjs";
import { firstStart, freshHome, restoreInvoices, shownRow } from "./invoice_store.mjs";
import { afterPaint, summary } from "./timing.mjs";

const sizes = [100, 1000, 10_000];
const rounds = 15;
const role = process.env.BRINDLE_HISTORY_TIMING_ROLE ?? "this build";

async function measure() {
  const figures = [];
  await withApp(freshHome(), async (app) => {
    await firstStart(app);
    for (const size of sizes) {
      await restoreInvoices(app, size);
      await app.clickButton("Invoices");
      await app.waitFor("#invoice-project");
      await app.exec(`
        window.__openTimes = [];
        const record = (ms) => window.__openTimes.push(ms);
        document.addEventListener("click", (event) => {
          const tab = event.target.closest(".im-tab");
          if (!event.isTrusted || tab === null || tab.textContent !== "Invoice History") return;
          const watch = new MutationObserver(() => {
            if (!document.querySelector(".ih-table, .ih-empty")) return;
            watch.disconnect();
            (${afterPaint})(event.timeStamp, record);
          });
          watch.observe(document.body, { childList: true, subtree: true });
        }, true);`);
      const samples = [];
      for (let round = 0; round < rounds; round++) {
        await app.clickButton("Create Invoice");
        await app.waitUntil(`return document.querySelector(".ih-table, .ih-empty") === null`);
        await app.clickButton("Invoice History");
        await app.waitUntil("return window.__openTimes.length === arguments[0]", 30000, round + 1);
        assert.equal(await app.text(".ih-row .ih-number"), shownRow(0)[1]);
        samples.push(await app.exec("return window.__openTimes.at(-1)"));
      }
      const drawnRows = await app.exec(`return document.querySelectorAll(".ih-table tbody tr.ih-row").length`);
      figures.push({ invoices: size, drawnRows, ...summary(samples) });
    }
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
