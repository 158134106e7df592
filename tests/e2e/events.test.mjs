// Events from the core reach the page: a restore that the page did not start (the backup.restore method called
// straight through the channel) makes the tab shown read the restored data without a reload of the page, on the
// time tracker and on the invoices tab; and an export run from the window's File menu is told to the page,
// which writes it to its console.
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { withApp, makeHome, removeHome, assert, until } from "./harness.mjs";
import { call } from "./native_calls.mjs";

const home = makeHome();
const documents = join(home, "Documents");
const backupPath = join(documents, "backup.json");

// A backup holding one project named `name`, with the disclaimer accepted.
function backupWith(name) {
  const path = join(documents, `${name}.json`);
  const projects = [{ id: "9", name, color: "red" }];
  writeFileSync(path, JSON.stringify({ timeTracker_projects: JSON.stringify(projects), disclaimer: "true" }));
  return path;
}

// Restores `file` through the channel, as a restore from outside the views would, and checks the page stayed.
async function restoreOutsideTheViews(app, file) {
  app.scriptDialogs({ open: [file] });
  const restored = await call(app, "backup.restore");
  assert.deepEqual(restored, { ok: true, result: { outcome: "restored" } });
}

const samePage = (app) => app.exec(`return document.body.dataset.samePage === "yes"`);

try {
  await withApp({ home, dialogs: { save: [backupPath] } }, async (app) => {
    await app.waitFor(".disclaimer-dialog");
    await until(() => existsSync(backupPath), "the first backup");
    await app.click(".disclaimer-dialog button");
    await app.waitFor(".pp-name-text");
    await app.exec(`document.body.dataset.samePage = "yes"`);

    // The time tracker shows the restored project list.
    await restoreOutsideTheViews(app, backupWith("Restored for the tracker"));
    await app.waitUntil(`return [...document.querySelectorAll(".pp-name-text")]
      .map((name) => name.textContent).join("|") === "Restored for the tracker"`);
    assert.ok(await samePage(app), "the page was not reloaded");

    // The invoices tab offers the projects of the next restore.
    await app.clickButton("Invoices");
    await app.waitFor("#invoice-project");
    await restoreOutsideTheViews(app, backupWith("Restored for invoices"));
    await app.waitUntil(`return [...document.querySelectorAll("#invoice-project option")]
      .some((option) => option.textContent.includes("Restored for invoices"))`);
    assert.ok(await samePage(app), "the page was not reloaded");

    // An export from the File menu: the page's console hears of the file written.
    await app.exec(`window.consoleInfo = [];
      const info = console.info.bind(console);
      console.info = (...items) => { window.consoleInfo.push(items); info(...items); };`);
    const menuPath = join(documents, "from-menu.csv");
    app.scriptDialogs({ save: [menuPath] });
    await app.chooseFirstFileMenuItem();
    const logged = await app.waitUntil(`return window.consoleInfo.length > 0 && window.consoleInfo`);
    assert.deepEqual(logged, [["export.finished", { kind: "timeEntries", path: menuPath, rows: 0 }]]);
    assert.ok(existsSync(menuPath));
  });
} finally {
  removeHome(home);
}
