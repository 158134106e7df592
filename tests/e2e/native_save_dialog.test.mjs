// The real GTK dialogs under Xvfb: a save dialog answered by typing a path, whose file can then be
// written although it lies outside the user's folders, a name typed without its extension whose file
// is there already, and the message box and confirmation that replace window.alert and window.confirm.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { withApp, assert, sleep, outputFolder } from "./harness.mjs";
import { call, replyOf, startCall } from "./native_calls.mjs";

// The id of the visible window with this title that is not `except`, once it is mapped.
async function dialogWindow(app, title, except = "") {
  const env = { ...process.env, DISPLAY: app.xvfb.display };
  for (let attempt = 0; attempt < 100; attempt++) {
    try {
      const ids = execFileSync("xdotool", ["search", "--onlyvisible", "--name", `^${title}$`], { env })
        .toString()
        .trim()
        .split("\n")
        .filter((id) => id !== except);
      if (ids.length > 0) return ids[0];
    } catch {
      // not mapped yet
    }
    await sleep(100);
  }
  throw new Error(`no window titled ${title}`);
}

// The whole screen, once a newly mapped window has been drawn; the page cannot be asked to draw first
// while a native dialog is up.
async function screenShot(app, name) {
  await sleep(500);
  execFileSync("import", ["-window", "root", join(outputFolder, `${name}.png`)], {
    env: { ...process.env, DISPLAY: app.xvfb.display },
  });
}

function keyboard(app, windowId, ...args) {
  const env = { ...process.env, DISPLAY: app.xvfb.display };
  execFileSync("xdotool", ["windowfocus", "--sync", windowId], { env });
  execFileSync("xdotool", args, { env });
}

const elsewhere = mkdtempSync(join(tmpdir(), "brindle-elsewhere-"));
try {
  await withApp({ nativeDialogs: true }, async (app) => {
    // A first start asks for the backup location half a second after it shows; answer that dialog first,
    // so that the keys typed below cannot land in it.
    const backupDialog = await dialogWindow(app, "Choose location for localStorage backup");
    keyboard(app, backupDialog, "key", "Escape");
    const target = join(elsewhere, "picked.json");
    await startCall(app, "save", "dialog.save", {
      title: "Save the test file",
      proposedName: "proposed.json",
      filters: [{ name: "JSON Files", extensions: ["json"] }],
    });
    const saveDialog = await dialogWindow(app, "Save the test file");
    await screenShot(app, "native-save-dialog");
    keyboard(app, saveDialog, "key", "--clearmodifiers", "ctrl+a");
    keyboard(app, saveDialog, "type", "--delay", "20", target);
    keyboard(app, saveDialog, "key", "Return");
    assert.deepEqual(await replyOf(app, "save"), { ok: true, result: target });

    // The picked path lies outside the user's folders, yet it can be written for the rest of the run.
    assert.deepEqual(await call(app, "fs.writeTextFile", { path: target, text: "{\"a\":1}" }), { ok: true, result: null });
    assert.equal(readFileSync(target, "utf8"), "{\"a\":1}");
    const sibling = join(elsewhere, "other.json");
    assert.deepEqual(await call(app, "fs.writeTextFile", { path: sibling, text: "x" }), {
      ok: false,
      error: `forbidden path: ${sibling}`,
    });

    // Typed without its extension, the name gets the filter's. A file of that name is there, so the user is
    // asked first; declining brings the chooser back with the name as typed.
    const main = app.windowGeometry().id;
    await startCall(app, "replace", "dialog.save", {
      title: "Save the test file",
      proposedName: "proposed.json",
      filters: [{ name: "JSON Files", extensions: ["json"] }],
    });
    const replaceDialog = await dialogWindow(app, "Save the test file");
    keyboard(app, replaceDialog, "key", "--clearmodifiers", "ctrl+a");
    keyboard(app, replaceDialog, "type", "--delay", "20", join(elsewhere, "picked"));
    keyboard(app, replaceDialog, "key", "Return");
    const question = await dialogWindow(app, "Brindle Zevuvid Udevova", main);
    await screenShot(app, "native-replace-question");
    keyboard(app, question, "key", "Escape");
    const again = await dialogWindow(app, "Save the test file");
    await sleep(300);
    assert.equal(await app.exec("return window.__replies?.replace ?? 'pending'"), "pending");
    keyboard(app, again, "key", "Return");
    keyboard(app, await dialogWindow(app, "Brindle Zevuvid Udevova", main), "key", "Return");
    assert.deepEqual(await replyOf(app, "replace"), { ok: true, result: target });

    assert.equal(await app.exec("return window.alert('Storage location reset.')"), null, "alert returns at once");
    const box = await dialogWindow(app, "Brindle Zevuvid Udevova", main);
    await screenShot(app, "native-message-box");
    keyboard(app, box, "key", "Return");

    await app.exec("window.confirm('Replace everything?').then((yes) => { window.__confirmed = yes; })");
    const confirmation = await dialogWindow(app, "Brindle Zevuvid Udevova", main);
    await screenShot(app, "native-confirmation");
    assert.equal(await app.exec("return window.__confirmed ?? 'pending'"), "pending");
    keyboard(app, confirmation, "key", "Return");
    assert.equal(await app.waitUntil("return window.__confirmed !== undefined && String(window.__confirmed)"), "true");
  });
} finally {
  rmSync(elsewhere, { recursive: true, force: true });
}
