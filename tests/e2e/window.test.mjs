// The main window: title, size, position, minimum size, the served page, and the page's isolation.
import { readFileSync } from "node:fs";
import { withApp, assert } from "./harness.mjs";

// Sends raw channel messages the way the page's client does and collects the replies.
const rawCalls = (app, ...messages) =>
  app.execAsync(
    `
    const once = (detail) => new Promise((resolve) => {
      const id = JSON.parse(detail).id;
      const listener = (event) => {
        const reply = JSON.parse(event.detail);
        if (reply.id === id) { document.removeEventListener("brindle:reply", listener); resolve(reply); }
      };
      document.addEventListener("brindle:reply", listener);
      document.dispatchEvent(new CustomEvent("brindle:invoke", { detail }));
    });
    Promise.all(arguments[0].map(once)).then(done);`,
    messages.map((message) => (typeof message === "string" ? message : JSON.stringify(message))),
  );

await withApp({}, async (app) => {
  await app.waitFor("#root nav");
  assert.equal(await app.request("GET", "/title"), "Devov Edozede");
  assert.equal(await app.exec("return document.documentElement.lang"), "en");
  assert.equal(await app.exec("return document.characterSet"), "UTF-8");

  const opened = app.windowGeometry();
  assert.equal(opened.name, "Brindle Zevuvid Udevova");
  assert.deepEqual([opened.width, opened.height], [1200, 800]);
  assert.deepEqual([opened.x, opened.y], [(1600 - 1200) / 2, (1000 - 800) / 2], "centred on the 1600 x 1000 screen");
  await app.windowShot("window-opened");
  await app.screenshot("window-page");

  // The window refuses to become smaller than 800 x 600.
  await app.request("POST", "/window/rect", { width: 500, height: 300 });
  const shrunk = app.windowGeometry();
  assert.ok(shrunk.width >= 800 && shrunk.height >= 600, `window shrank to ${shrunk.width} x ${shrunk.height}`);

  // Only the bridge's own world can reach native code, and the view never leaves the app's origin.
  assert.equal(await app.exec("return typeof window.webkit?.messageHandlers?.brindle"), "undefined");
  await app.exec("location.href = 'https://example.com/'");
  await app.exec("window.open('https://example.com/')");
  assert.equal(await app.request("GET", "/url"), "brindle://localhost/index.html");

  // A call crosses to the core and back; unknown methods and malformed calls get an error reply and
  // the page goes on working.
  const [info, refused, malformed] = await rawCalls(
    app,
    { id: 900001, method: "app.info", params: {} },
    { id: 900002, method: "shell.execute", params: {} },
    { id: 900003, method: "app.info", params: [] },
  );
  assert.deepEqual(info.result, { productName: "Brindle Zevuvid Udevova", version: "1.0.2" });
  assert.match(refused.error, /^shell\.execute not allowed/);
  assert.match(malformed.error, /^malformed message/);
  const [again] = await rawCalls(app, { id: 900004, method: "app.info" });
  assert.equal(again.ok, true);

  // The toolkit's debug and informational records stay out of the log unless G_MESSAGES_DEBUG asks.
  const log = readFileSync(app.logFile, "utf8");
  assert.match(log, /\[brindle::host\]\[INFO\] main window opened/);
  assert.doesNotMatch(log, /\]\[DEBUG\] /, "no debug records in a first run's log");
});
