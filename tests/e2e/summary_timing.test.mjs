// How fast the project summary opens in the running window for projects of 100, 20,000 and 100,000 entries: from
// a trusted click on the summary icon to just after the frame that shows the summary was painted. "cold" opens
// take the projects in turn, so the core builds each summary afresh; "warm" opens the same project again. The
// figures, with the size of the first reply, are printed and written to summary_timing.json in the output folder.
// A backup location is chosen, so the backups after the entries are saved run as they do for anyone.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { withApp, assert, outputFolder } from "./harness.mjs";
import { freshHome } from "./invoice_store.mjs";
import { call } from "./native_calls.mjs";
import { afterPaint, shownToPerson, summary } from "./timing.mjs";

const sizes = [100, 20_000, 100_000];
const rounds = 15;

await withApp(freshHome(), async (app) => {
  await app.waitFor(".pp-card");
  await app.waitUntil(`return document.querySelector("main").getAttribute("aria-busy") === "false"`);
  await app.clickButton("Agree");
  const projects = (await call(app, "tracker.open")).result.projects.map((project) => project.id);
  assert.equal(projects.length, sizes.length);

  // Back from 2024-12-31, 28 quarter-hours a day from 08:00; the description changes every six, as a working
  // day of several tasks does.
  for (const [index, count] of sizes.entries()) {
    const cells = { Design: [], Build: [] };
    for (let saved = 0, daysBack = 0; saved < count; daysBack++) {
      const day = new Date(Date.UTC(2024, 11, 31) - daysBack * 86_400_000).toISOString().slice(0, 10);
      for (let quarter = 0; quarter < 28 && saved < count; quarter++, saved++) {
        cells[Math.floor(quarter / 6) % 2 === 0 ? "Design" : "Build"].push(`${day}|${32 + quarter}`);
      }
    }
    assert.ok((await call(app, "tracker.selectProject", { projectId: projects[index] })).ok);
    for (const [description, list] of Object.entries(cells)) {
      const saved = await call(app, "tracker.saveCells", { cells: list, description });
      assert.ok(saved.ok, saved.error);
    }
  }
  const replies = [];
  for (const id of projects) {
    const reply = (await call(app, "tracker.projectSummary", { id })).result;
    replies.push({ rows: reply.count, firstReplyBytes: JSON.stringify(reply).length });
  }

  // Each trusted click on a summary icon is timed to the frame after the summary appeared.
  await app.exec(`
    window.__openTimes = [];
    const record = (ms) => window.__openTimes.push(ms);
    document.addEventListener("click", (event) => {
      if (!event.isTrusted || !event.target.closest(".pp-summary-icon")) return;
      const watch = new MutationObserver(() => {
        if (!document.querySelector(".sum-table, .sum-empty")) return;
        watch.disconnect();
        (${afterPaint})(event.timeStamp, record);
      });
      watch.observe(document.body, { childList: true, subtree: true });
    }, true);`);
  const open = async (index) => {
    const before = await app.exec("return window.__openTimes.length");
    await shownToPerson(app);
    await app.click(`.pp-column:nth-child(${index + 1}) .pp-summary-icon`);
    await app.waitUntil("return window.__openTimes.length === arguments[0]", 20000, before + 1);
    const total = await app.text(".sum-total");
    await app.click(".modal-close");
    await app.waitUntil(`return document.querySelector(".modal-frame") === null`);
    return [await app.exec("return window.__openTimes.at(-1)"), total];
  };

  const cold = sizes.map(() => []);
  const warm = sizes.map(() => []);
  for (let round = 0; round < rounds; round++) {
    for (const index of sizes.keys()) {
      const [ms, total] = await open(index);
      assert.equal(total, `Total: ${sizes[index] / 4}h (${replies[index].rows} entries)`);
      cold[index].push(ms);
    }
  }
  for (const index of sizes.keys()) {
    await open(index);
    for (let round = 0; round < rounds; round++) warm[index].push((await open(index))[0]);
  }

  const figures = sizes.map((entries, index) => ({
    entries,
    ...replies[index],
    cold: summary(cold[index]),
    warm: summary(warm[index]),
  }));
  writeFileSync(join(outputFolder, "summary_timing.json"), JSON.stringify(figures, null, 2));
  console.log(JSON.stringify(figures, null, 2));
});
