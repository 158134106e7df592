// How fast the invoice history opens in the running window for 100, 1,000 and 10,000 invoices: from a trusted
// click on the "Invoice History" tab to just after the frame that shows the history was painted, 15 openings
// each; the Settings tab's opening is timed too, taking turns with them, as the floor any tab pays. With
// BRINDLE_E2E_REFERENCE_HOST naming another build's test host, the same openings are timed on it first, in the
// same run. The figures are printed and written to history_timing.json in the output folder.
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

// Times `rounds` trusted clicks on each of the manager's tabs in `openings` in turn, each from the Create Invoice
// tab, to the frame after an element its `shown` matches was painted. An opening names its `tab` (1 Create Invoice,
// 2 Invoice History, 3 Settings) and what to `check` once it is shown. Gives each opening's samples.
async function timeOpenings(app, openings) {
  await app.exec(`
    window.__openTimes = [];
    const record = (ms) => window.__openTimes.push(ms);
    document.addEventListener("click", (event) => {
      const opening = arguments[0].find(({ tab }) => event.target.closest(\`.im-tab:nth-child(\${tab})\`));
      if (!event.isTrusted || opening === undefined) return;
      const watch = new MutationObserver(() => {
        if (!document.querySelector(opening.shown)) return;
        watch.disconnect();
        (${afterPaint})(event.timeStamp, record);
      });
      watch.observe(document.body, { childList: true, subtree: true });
    }, true);`, openings.map(({ tab, shown }) => ({ tab, shown })));
  const samples = openings.map(() => []);
  for (let round = 0; round < rounds; round++) {
    for (const [index, { tab, shown, check }] of openings.entries()) {
      await app.clickButton("Create Invoice");
      await app.waitUntil(`return document.querySelector(arguments[0]) === null`, 10000, shown);
      await shownToPerson(app);
      const before = await app.exec("return window.__openTimes.length");
      await app.click(`.im-tab:nth-child(${tab})`);
      await app.waitUntil("return window.__openTimes.length === arguments[0]", 30000, before + 1);
      await check();
      samples[index].push(await app.exec("return window.__openTimes.at(-1)"));
    }
  }
  return samples;
}

async function measure() {
  const figures = [];
  // The floor of any tab: the Settings tab, one call and a small panel.
  const settings = { tab: 3, shown: ".ls-upload", check: async () => {} };
  const settingsSamples = [];
  await withApp(freshHome(), async (app) => {
    await firstStart(app);
    for (const size of sizes) {
      await restoreInvoices(app, size);
      await app.clickButton("Invoices");
      await app.waitFor("#invoice-project");
      const history = {
        tab: 2,
        shown: ".ih-table, .ih-empty",
        check: async () => assert.equal(await app.text(".ih-row .ih-number"), shownRow(0)[1]),
      };
      // The history opens last in each round, so its rows are in the document to be counted after the rounds.
      const [floor, opened] = await timeOpenings(app, [settings, history]);
      settingsSamples.push(...floor);
      const drawnRows = await app.exec(`return document.querySelectorAll(".ih-table tbody tr.ih-row").length`);
      figures.push({ invoices: size, drawnRows, ...summary(opened) });
    }
    figures.push({ tab: "Settings", ...summary(settingsSamples) });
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
