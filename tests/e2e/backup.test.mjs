// The backup file: written half a second after the first start's write-back to the path picked in the
// save dialog, the settings dialog with its location, a restore through it that restarts the page and
// rewrites the backup, and forgetting the location, whose folder the next save dialog starts in.
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { withApp, makeHome, removeHome, assert, sleep, until, fileText } from "./harness.mjs";
import { call } from "./native_calls.mjs";

const noLocation = "No backup location set. You'll be prompted to choose one when data is saved.";
const restoreMessage =
  "This will replace ALL current data with the contents of a backup file.\n\n" +
  "⚠️ WARNING: This action cannot be undone!\n\n" +
  "Current projects, time entries, and all other data will be permanently overwritten.\n\n" +
  "Are you sure you want to continue?";


// Waits for the reloaded page with its disclaimer; a script sent while the old page unloads may fail.
async function restarted(app) {
  for (const end = Date.now() + 10000; Date.now() < end; await sleep(100)) {
    try {
      const script = `return document.body.dataset.beforeRestore === undefined
        && document.querySelector(".disclaimer-dialog") !== null`;
      if (await app.exec(script)) return;
    } catch {
      // the page is between documents
    }
  }
  throw new Error("the page did not start again");
}

const present = (app, selector) => app.exec(`return document.querySelector(arguments[0]) !== null`, selector);

const home = makeHome();
const backupPath = join(home, "Documents", "brindle-localStorage-backup.json");
const olderBackup = join(home, "Documents", "older-backup.json");
try {
  await withApp({ home, dialogs: { save: [backupPath] } }, async (app) => {
    await app.waitFor(".disclaimer-dialog");
    await until(() => existsSync(backupPath), "the first backup");
    const saves = app.dialogCalls().filter((call) => call.kind === "save");
    assert.deepEqual(saves, [
      {
        kind: "save",
        title: "Choose location for localStorage backup",
        proposedName: "brindle-localStorage-backup.json",
        filters: [{ name: "JSON Files", extensions: ["json"] }],
        rememberedPath: null,
      },
    ]);
    const first = fileText(backupPath);
    const lists = { timeTracker_projects: app.stored("timeTracker_projects"), timeTracker_timeEntries: "[]" };
    assert.equal(first, JSON.stringify(lists, null, 2));
    assert.equal(app.stored("_brindle_backup_file_path"), backupPath);

    // "Agree" schedules the next backup, written to the remembered path without asking.
    await app.click(".disclaimer-dialog button");
    await until(() => fileText(backupPath).includes('"disclaimer": "true"'), "the backup after Agree");
    assert.equal(app.dialogCalls().filter((call) => call.kind === "save").length, 1);

    // The dialog read the path when the page started, before it was chosen; "Refresh" reads it again.
    await app.openSettings();
    assert.equal(await app.text(".settings-title"), "Settings");
    assert.equal(await app.text(".settings-no-path"), noLocation);
    await app.click(".settings-refresh");
    await app.waitFor(".settings-path");
    assert.equal(await app.text(".settings-path"), backupPath);
    const labels = await app.exec(
      `return [...document.querySelectorAll(".settings-dialog button")].map((b) => b.textContent.trim())`,
    );
    assert.deepEqual(labels, [
      "",
      "Refresh",
      "Restore from Backup",
      "Change Storage Location",
      "Export Time Entries…",
      "Export Invoices…",
      "Open Snapshots Folder",
      "Close",
    ]);
    await app.assertFocusTrapped(".settings-dialog");
    await app.paintedScreenshot("backup-settings-dialog");

    // A restore whose file choice is cancelled leaves the confirmation open; the next one replaces the store.
    writeFileSync(
      olderBackup,
      JSON.stringify({
        timeTracker_projects: '[{"id":"9","name":"Restored \\"Quoted\\" Project","color":"red"}]',
        timeTracker_timeEntries: "[]",
      }),
    );
    app.scriptDialogs({ open: [null, olderBackup] });
    await app.click(".settings-restore");
    await app.waitFor(".confirm-dialog");
    assert.equal(await app.text(".confirm-title"), "Restore from Backup");
    assert.equal(await app.exec(`return document.querySelector(".confirm-message").textContent`), restoreMessage);
    assert.equal(await app.text(".confirm-dialog .button-danger"), "Restore");
    // The question over the settings dialog holds the focus in turn.
    await app.assertFocusTrapped(".confirm-dialog");
    await app.paintedScreenshot("backup-restore-confirmation");
    await app.exec(`
      window.restoreLabels = [];
      new MutationObserver(() => {
        const label = document.querySelector(".confirm-dialog .button-danger")?.textContent;
        if (label !== undefined && window.restoreLabels.at(-1) !== label) window.restoreLabels.push(label);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });`);
    await app.click(".confirm-dialog .button-danger");
    await until(() => app.dialogCalls().some((call) => call.kind === "open"), "the open dialog");
    await sleep(300);
    assert.ok(await present(app, ".confirm-dialog"));
    assert.equal(await app.text(".confirm-dialog .button-danger"), "Restore");
    assert.deepEqual(await app.exec("return window.restoreLabels"), ["Restoring...", "Restore"]);

    await app.exec(`document.body.dataset.beforeRestore = "yes"`);
    await app.click(".confirm-dialog .button-danger");
    // The page starts again: the file had no disclaimer flag, so the disclaimer shows.
    await restarted(app);
    assert.equal(await present(app, ".settings-dialog"), false);
    const opens = app.dialogCalls().filter((call) => call.kind === "open");
    assert.deepEqual(opens[0], {
      kind: "open",
      title: "Select backup file to restore from",
      filters: [{ name: "JSON Files", extensions: ["json"] }],
      rememberedPath: backupPath,
    });
    assert.equal(app.stored("disclaimer"), null);
    assert.equal(app.stored("_brindle_backup_file_path"), backupPath, "the earlier location is kept");
    await until(() => fileText(backupPath).includes("Restored"), "the backup after the restart");
    assert.equal(
      fileText(backupPath),
      '{\n  "timeTracker_projects": ' +
        '"[{\\"id\\":\\"9\\",\\"name\\":\\"Restored \\\\\\"Quoted\\\\\\" Project\\",\\"color\\":\\"red\\"}]",\n' +
        '  "timeTracker_timeEntries": "[]"\n}',
    );

    // "Change Storage Location" forgets the path at once and says so.
    await app.click(".disclaimer-dialog button");
    await app.openSettings();
    await app.click(".settings-change");
    assert.equal(await app.text(".settings-no-path"), noLocation);
    await until(() => app.dialogCalls().some((call) => call.kind === "message"), "the message box");
    assert.deepEqual(app.dialogCalls().filter((call) => call.kind === "message").at(-1), {
      kind: "message",
      text: "Storage location reset. The next time data is saved, you'll be prompted to choose a new backup location.",
    });
    assert.equal(app.stored("_brindle_backup_file_path"), null);
    await app.paintedScreenshot("backup-settings-no-location");

    // The next backup asks for a location, starting where the forgotten one was.
    app.scriptDialogs({ save: [null] });
    await call(app, "app.acceptDisclaimer");
    const saveCalls = () => app.dialogCalls().filter((c) => c.kind === "save");
    await until(() => saveCalls().length === 2, "the second save dialog");
    assert.equal(saveCalls().at(-1).rememberedPath, backupPath);
  });
} finally {
  removeHome(home);
}
