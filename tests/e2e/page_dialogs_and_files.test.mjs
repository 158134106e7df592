// window.alert and window.confirm reach the dialogs at every page load, a path picked in a dialog can be
// read at once, and file calls keep to the scope, with scripted dialogs.
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { withApp, assert } from "./harness.mjs";
import { call } from "./native_calls.mjs";

const elsewhere = mkdtempSync(join(tmpdir(), "brindle-elsewhere-"));
const picked = join(elsewhere, "backup.json");
writeFileSync(picked, Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from('{"a":"\u00e9"}')]));

try {
  await withApp({ dialogs: { open: [picked], confirm: [true, false, true] } }, async (app) => {
    const messages = () => app.dialogCalls().filter((c) => c.kind !== "open" && c.kind !== "save");

    // alert returns at once with nothing; confirm returns a pending answer.
    assert.equal(await app.exec("return window.alert('Storage location reset.')"), null);
    await app.exec("window.alert(); window.alert(42);");
    assert.equal(await app.exec("return window.confirm('Restore?') instanceof Promise"), true);
    assert.equal(await app.execAsync("window.confirm('Again?').then(done)"), false);
    assert.deepEqual(messages(), [
      { kind: "message", text: "Storage location reset." },
      { kind: "message", text: "" },
      { kind: "message", text: "42" },
      { kind: "confirm", text: "Restore?" },
      { kind: "confirm", text: "Again?" },
    ]);

    // ... and again after the page is loaded anew.
    await app.request("POST", "/refresh", {});
    await app.waitFor("#root > *");
    assert.equal(await app.execAsync("window.confirm('After reload?').then(done)"), true);
    assert.deepEqual(messages().at(-1), { kind: "confirm", text: "After reload?" });

    // A picked path outside the user's folders can be read at once; its neighbour cannot.
    assert.deepEqual(await call(app, "fs.readTextFile", { path: picked }), { ok: false, error: `forbidden path: ${picked}` });
    assert.deepEqual(await call(app, "dialog.open", { filters: [{ name: "JSON Files", extensions: ["json"] }] }), {
      ok: true,
      result: picked,
    });
    assert.deepEqual(await call(app, "fs.readTextFile", { path: picked }), { ok: true, result: '{"a":"\u00e9"}' });
    const neighbour = join(elsewhere, "other.json");
    assert.deepEqual(await call(app, "fs.writeTextFile", { path: neighbour, text: "x" }), {
      ok: false,
      error: `forbidden path: ${neighbour}`,
    });

    // Inside the home folder: bytes as Base64, hidden folders refused, missing files reported.
    const documents = join(app.home, "Documents");
    const bytesFile = join(documents, "bytes.bin");
    assert.deepEqual(await call(app, "fs.writeFile", { path: bytesFile, data: "AP8Kzg==" }), { ok: true, result: null });
    assert.deepEqual([...readFileSync(bytesFile)], [0x00, 0xff, 0x0a, 0xce]);
    assert.deepEqual(await call(app, "fs.readFile", { path: bytesFile }), { ok: true, result: "AP8Kzg==" });
    mkdirSync(join(app.home, ".config/elsewhere"), { recursive: true });
    const hidden = join(app.home, ".config/elsewhere/state.json");
    assert.deepEqual(await call(app, "fs.writeTextFile", { path: hidden, text: "x" }), {
      ok: false,
      error: `forbidden path: ${hidden}`,
    });
    const missing = join(documents, "gone/backup.json");
    assert.deepEqual(await call(app, "fs.writeTextFile", { path: missing, text: "x" }), {
      ok: false,
      error: `failed to open file at path: ${missing} with error: No such file or directory (os error 2)`,
    });
  });
} finally {
  rmSync(elsewhere, { recursive: true, force: true });
}
