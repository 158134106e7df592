// What the timing tests share: their figures, the moment a frame was painted, and the store of ten years
// of entries they time against.
import { assert, sleep } from "./harness.mjs";
import { call } from "./native_calls.mjs";

/** Median and 95th percentile (nearest rank) of samples in ms. */
export const summary = (samples) => {
  const sorted = [...samples].sort((a, b) => a - b);
  const p95 = sorted[Math.max(0, Math.ceil(0.95 * sorted.length) - 1)];
  return { samples: sorted.length, medianMs: sorted[Math.floor(sorted.length / 2)], p95Ms: p95, maxMs: sorted[sorted.length - 1] };
};

/** Page code that calls `record` with the time from an event stamp to just after the next frame was painted. */
export const afterPaint = `(start, record) => requestAnimationFrame(() => setTimeout(() => record(performance.now() - start), 0))`;

/**
 * Waits as a person does before the next press: until the last change has been painted, and a moment more.
 * A press sent sooner would wait for that paint too, and its figure would time the change before it.
 */
export async function shownToPerson(app) {
  await app.execAsync("requestAnimationFrame(() => requestAnimationFrame(() => done()))");
  await sleep(200);
}

/** How many backups the page's console reported written since `window.__lines` began. */
export const backupsWritten = (app) =>
  app.exec(`return window.__lines.filter((line) => line.includes("localStorage synced to")).length`);

/**
 * 100,000 entries ten years back from the shown week, about 27 quarter-hours a day, the five projects (the
 * three seed projects and "Project D", "Project E") taking turns by day; returns once the backup that
 * follows the last save is over, with "Client Work A" selected and its cells shown. The page's console
 * lines stay in `window.__lines`. Gives the projects' ids and the shown week's Monday.
 */
export async function storeTenYears(app) {
  await app.exec(`
    window.__lines = [];
    for (const level of ["log", "warn", "error"]) {
      const write = console[level].bind(console);
      console[level] = (...parts) => { window.__lines.push(parts.join(" ")); write(...parts); };
    }`);
  for (const name of ["Project D", "Project E"]) {
    assert.ok((await call(app, "tracker.addProject", { name })).ok);
  }
  const state = (await call(app, "tracker.open")).result;
  const projects = state.projects.map((project) => project.id);
  assert.equal(projects.length, 5);
  const cellsOf = projects.map(() => []);
  const base = Date.parse(`${state.week.days[0]}T00:00:00Z`);
  for (let daysBack = 0, saved = 0; saved < 100_000; daysBack++) {
    const day = new Date(base - daysBack * 86_400_000).toISOString().slice(0, 10);
    const perDay = Math.min(daysBack % 5 < 2 ? 28 : 27, 100_000 - saved);
    for (let slot = 32; slot < 32 + perDay; slot++) cellsOf[daysBack % 5].push(`${day}|${slot}`);
    saved += perDay;
  }
  for (const [index, id] of projects.entries()) {
    assert.ok((await call(app, "tracker.selectProject", { projectId: id })).ok);
    const saved = await call(app, "tracker.saveCells", { cells: cellsOf[index], description: "Portal work" });
    assert.ok(saved.ok, saved.error);
  }
  assert.equal((await call(app, "tracker.open")).result.totalHours, "25000.00");
  const backupsBefore = await backupsWritten(app);
  await app.waitUntil(
    `return window.__lines.filter((line) => line.includes("localStorage synced to")).length > arguments[0]`,
    30000,
    backupsBefore,
  );
  await app.clickButton("Client Work A");
  await app.waitUntil(`return document.querySelectorAll(".wc-cell.is-filled").length > 0`);
  return { projects, monday: state.week.days[0] };
}
