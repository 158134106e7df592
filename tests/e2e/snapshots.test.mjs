// The snapshot folder: the day's snapshot written at the first change, the settings dialog's "Snapshots"
// section with a folder opened through the desktop's own handler of folders, and a restore from the
// wrong file undone by restoring the safety copy it made, which gives back the store byte for byte.
import { chmodSync, existsSync, mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { withApp, makeHome, removeHome, assert, sleep, until, fileText } from "./harness.mjs";
import { call } from "./native_calls.mjs";

// Every key of the store with its text, a list kept row by row read back whole, as JSON.
function storeText(app) {
  const script = `
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
out = {}
for key, value in db.execute("SELECT key, value FROM entries ORDER BY key"):
    if value is None:
        rows = db.execute("SELECT record FROM list_records WHERE key = ? ORDER BY seq", (key,))
        value = "[" + ",".join(record for (record,) in rows) + "]"
    out[key] = value
sys.stdout.write(json.dumps(out, ensure_ascii=False))
`;
  return execFileSync("python3", ["-c", script, join(app.dataFolder, "store.sqlite")]).toString();
}

// Confirms a restore from the settings dialog and waits for the page it reloads.
async function restoreThroughSettings(app) {
  await app.openSettings();
  await app.click(".settings-restore");
  await app.waitFor(".confirm-dialog");
  await app.exec(`document.body.dataset.beforeRestore = "yes"`);
  await app.click(".confirm-dialog .button-danger");
  await until(async () => {
    try {
      return await app.exec(`return document.body.dataset.beforeRestore === undefined
        && document.querySelector(".settings-button") !== null`);
    } catch {
      return false; // the page is between documents
    }
  }, "the page after the restore");
}

const localDay = (date = new Date()) =>
  `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, "0")}-${String(date.getDate()).padStart(2, "0")}`;

const home = makeHome();
const backupPath = join(home, "Documents", "brindle-localStorage-backup.json");
const wrongFile = join(home, "Documents", "last-year.json");
// The desktop's handler of folders, standing in for the file manager: it notes the URI it is given.
const opened = join(home, "opened-folders.txt");
const recorder = join(home, "record-folder.sh");
writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
chmodSync(recorder, 0o755);
mkdirSync(join(home, ".local/share/applications"), { recursive: true });
writeFileSync(
  join(home, ".local/share/applications/folder-recorder.desktop"),
  `[Desktop Entry]\nType=Application\nName=Folder Recorder\nExec=${recorder} %u\nMimeType=inode/directory;\nNoDisplay=true\n`,
);
writeFileSync(join(home, ".config/mimeapps.list"), "[Default Applications]\ninode/directory=folder-recorder.desktop\n");

try {
  await withApp({ home, dialogs: { save: [backupPath] } }, async (app) => {
    const snapshots = join(app.dataFolder, "snapshots");
    await app.waitFor(".disclaimer-dialog");
    await app.click(".disclaimer-dialog button");
    await until(() => fileText(backupPath).includes('"disclaimer": "true"'), "the backup after Agree");
    assert.ok((await call(app, "tracker.addProject", { name: "Kept \"as\" it was ✓" })).ok);
    await until(() => fileText(backupPath).includes("Kept"), "the backup with the new project");

    // The day's snapshot is the backup file's format, from the day's first change.
    const today = `${localDay()}.json`;
    await until(() => existsSync(join(snapshots, today)), "the day's snapshot");
    assert.deepEqual(readdirSync(snapshots), [today]);
    assert.doesNotThrow(() => JSON.parse(fileText(join(snapshots, today))));
    assert.ok(fileText(join(snapshots, today)).startsWith('{\n  "timeTracker_projects": '));

    // The section shows the folder and the newest date; its button opens the folder on the desktop.
    await app.click(".settings-button");
    await app.waitFor(".settings-snapshots-folder");
    assert.equal(await app.text(".settings-snapshots .settings-section-title"), "Snapshots");
    assert.equal(await app.text(".settings-snapshots-folder"), snapshots);
    assert.equal(await app.text(".settings-snapshots-newest"), `Newest snapshot: ${localDay()}`);
    const labels = await app.exec(
      `return [...document.querySelectorAll(".settings-dialog button")].map((b) => b.textContent.trim())`,
    );
    // The whole list of the dialog's buttons is the backup test's to check.
    assert.ok(labels.includes("Open Snapshots Folder"), labels.join(", "));
    await app.assertFocusTrapped(".settings-dialog");
    await app.paintedScreenshot("snapshots-settings-dialog");
    await app.click(".settings-open-snapshots");
    await until(() => fileText(opened).trim() !== "", "the folder handed to the desktop");
    // GIO hands a local file:// URI to a handler as the plain path.
    assert.equal(fileText(opened).trim().replace(/^file:\/\//, ""), snapshots);
    assert.deepEqual(app.dialogCalls().filter((c) => c.kind === "message"), [], "no failure shown");
    await app.click(".settings-done");

    // Once everything is written, the store and its backup file as they are.
    await sleep(1000);
    const originalStore = storeText(app);
    const originalBackup = fileText(backupPath);
    assert.ok(originalStore.includes("Kept"));

    // The wrong file replaces everything; the message names the safety copy made before.
    writeFileSync(wrongFile, JSON.stringify({ timeTracker_projects: "[]", timeTracker_timeEntries: "[]" }));
    app.scriptDialogs({ open: [wrongFile] });
    await restoreThroughSettings(app);
    const messages = () => app.dialogCalls().filter((c) => c.kind === "message");
    await until(() => messages().length === 1, "the message after the restore");
    const named = messages()[0].text.match(
      /^Backup restored\. The data as it was before the restore has been saved as (.+); restore that file to go back to it\.$/,
    );
    assert.ok(named, messages()[0].text);
    const safetyCopy = named[1];
    assert.match(safetyCopy, new RegExp(`^${snapshots}/before-restore-\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.json$`));
    assert.equal(fileText(safetyCopy), originalBackup, "the copy is the backup text of the store before");
    assert.notEqual(storeText(app), originalStore);
    await until(() => fileText(backupPath) !== originalBackup, "the backup of the wrong data");

    // Restoring the safety copy gives back the store, and so the backup file, byte for byte.
    await app.click(".disclaimer-dialog button");
    app.scriptDialogs({ open: [safetyCopy] });
    await restoreThroughSettings(app);
    await until(() => messages().length === 2, "the message after the second restore");
    assert.equal(storeText(app), originalStore);
    await until(() => fileText(backupPath) === originalBackup, "the backup of the data restored");
    assert.equal(await app.exec(`return document.querySelector(".disclaimer-dialog") === null`), true);
    const copies = readdirSync(snapshots).filter((name) => name.startsWith("before-restore-"));
    assert.equal(copies.length, 2, "the second restore made a copy of its own");
  });
} finally {
  removeHome(home);
}
