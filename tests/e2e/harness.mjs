// End-to-end harness: starts the real window of the e2e test host under its own Xvfb, with a private
// HOME, and drives it through WebKitWebDriver (trusted pointer and keyboard input, DOM reads,
// screenshots). Each test file is one ctest entry: `node <file>.test.mjs`.

import { spawn, spawnSync, execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import assert from "node:assert/strict";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
export const hostBinary = process.env.BRINDLE_E2E_HOST;
export const outputFolder = process.env.BRINDLE_E2E_OUT ?? join(tmpdir(), "brindle-e2e");
/** The settings dialog once it has drawn all it reads. */
export const settingsDrawn = ".settings-dialog .settings-snapshots-newest";
mkdirSync(outputFolder, { recursive: true });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// -noreset: by default the server resets when its last client leaves, and a client connecting during that
// reset (the window, while a short-lived helper such as the accessibility bus just left) is cut off.
export function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"], {
      stdio: ["ignore", "ignore", "ignore", "pipe"],
    });
    let text = "";
    xvfb.stdio[3].on("data", (chunk) => {
      text += chunk.toString();
      if (text.includes("\n")) resolve({ process: xvfb, display: `:${text.trim()}` });
    });
    xvfb.on("exit", (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
}

/** A private home folder with the XDG folders the application uses. */
export function makeHome() {
  const home = mkdtempSync(join(tmpdir(), "brindle-home-"));
  for (const folder of [".local/share", ".local/state", ".cache", ".config", "Documents", "Downloads"]) {
    mkdirSync(join(home, folder), { recursive: true });
  }
  return home;
}

export class App {
  constructor({ home, xvfb, driver, port, session, dialogScript }) {
    Object.assign(this, { home, xvfb, driver, port, session, dialogScript });
  }

  async request(method, path, body) {
    const response = await fetch(`http://127.0.0.1:${this.port}/session/${this.session}${path}`, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(reply.value)}`);
    return reply.value;
  }

  /** Runs a function body in the page; `arguments` holds args. */
  exec(script, ...args) {
    return this.request("POST", "/execute/sync", { script, args });
  }

  /** Runs a function body that calls `done(value)` when finished. */
  execAsync(script, ...args) {
    return this.request("POST", "/execute/async", { script: `const done = arguments[arguments.length - 1];\n${script}`, args });
  }

  async find(selector) {
    const found = await this.request("POST", "/element", { using: "css selector", value: selector });
    return found[ELEMENT];
  }

  async findAll(selector) {
    const found = await this.request("POST", "/elements", { using: "css selector", value: selector });
    return found.map((element) => element[ELEMENT]);
  }

  /** A screenshot of the page as drawn once the last change has been painted. */
  async paintedScreenshot(name) {
    await this.execAsync("requestAnimationFrame(() => requestAnimationFrame(() => done()))");
    await sleep(200);
    await this.screenshot(name);
  }

  /**
   * Opens the settings dialog and waits for the last of what it reads: the dialog grows as it arrives and,
   * being centred, moves every button a click may have just aimed at.
   */
  async openSettings() {
    await this.click(".settings-button");
    await this.waitFor(settingsDrawn);
  }

  /** Waits for an element that `selector` matches. One replaced while it was being found counts as not yet. */
  async waitFor(selector, timeoutMs = 10000) {
    const start = Date.now();
    for (;;) {
      let found = [];
      try {
        found = await this.request("POST", "/elements", { using: "css selector", value: selector });
      } catch (error) {
        if (!String(error.message).includes("stale element reference")) throw error;
      }
      if (found.length > 0) return found[0][ELEMENT];
      if (Date.now() - start > timeoutMs) throw new Error(`timed out waiting for ${selector}`);
      await sleep(50);
    }
  }

  /**
   * Waits until `predicate` (a page-side function body returning a value) returns something truthy. A page
   * that is being replaced (a reload) cannot answer yet: that counts as not yet.
   */
  async waitUntil(predicate, timeoutMs = 10000, ...args) {
    const start = Date.now();
    for (;;) {
      const value = await this.exec(predicate, ...args).catch((error) => {
        if (/no such frame|unload/.test(error.message)) return undefined;
        throw error;
      });
      if (value) return value;
      if (Date.now() - start > timeoutMs) throw new Error(`timed out waiting for: ${predicate}`);
      await sleep(50);
    }
  }

  /** Waits until the window's scroll position holds still, as a smooth scroll comes to rest; returns it. */
  async scrollSettled() {
    let last = -1;
    for (;;) {
      await sleep(150);
      const now = await this.exec("return window.scrollY");
      if (now === last) return now;
      last = now;
    }
  }

  async text(selector) {
    return this.request("GET", `/element/${await this.find(selector)}/text`);
  }

  async click(selector) {
    await this.request("POST", `/element/${await this.find(selector)}/click`, {});
  }

  /** A script's click on the button whose text is `text`, inside the first element `within` matches. */
  async clickButton(text, within = "body") {
    await this.exec(
      `const button = [...document.querySelector(arguments[1]).querySelectorAll("button")]
         .find((b) => b.textContent.trim() === arguments[0]);
       if (!button) throw new Error("no button " + arguments[0]);
       button.click();`,
      text,
      within,
    );
  }

  async type(selector, text) {
    await this.request("POST", `/element/${await this.find(selector)}/value`, { text });
  }

  /** A field as a user leaves it when no keys are typed: a choice made, a date picked. */
  async setField(selector, value) {
    await this.exec(
      `const field = document.querySelector(arguments[0]);
       field.value = arguments[1];
       field.dispatchEvent(new Event(field.tagName === "SELECT" ? "change" : "input", { bubbles: true }));`,
      selector,
      value,
    );
  }

  /** Real pointer input: press on the first element, move through the others in order, release on the last. */
  async drag(selectors, { releaseAt } = {}) {
    const elements = [];
    for (const selector of selectors) elements.push(await this.find(selector));
    const move = (element) => ({ type: "pointerMove", duration: 0, origin: { [ELEMENT]: element }, x: 0, y: 0 });
    const steps = [move(elements[0]), { type: "pointerDown", button: 0 }];
    for (const element of elements.slice(1)) steps.push(move(element));
    if (releaseAt) steps.push({ type: "pointerMove", duration: 0, origin: "viewport", x: releaseAt.x, y: releaseAt.y });
    steps.push({ type: "pointerUp", button: 0 });
    await this.request("POST", "/actions", {
      actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: steps }],
    });
    await this.request("DELETE", "/actions");
  }

  /** A real click at a point of the viewport, such as a backdrop's corner outside a dialog. */
  async clickAt(x, y) {
    await this.request("POST", "/actions", {
      actions: [
        {
          type: "pointer",
          id: "mouse",
          parameters: { pointerType: "mouse" },
          actions: [
            { type: "pointerMove", duration: 0, origin: "viewport", x, y },
            { type: "pointerDown", button: 0 },
            { type: "pointerUp", button: 0 },
          ],
        },
      ],
    });
    await this.request("DELETE", "/actions");
  }

  async keys(text) {
    const actions = [];
    for (const key of text) actions.push({ type: "keyDown", value: key }, { type: "keyUp", value: key });
    await this.request("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  }

  /**
   * Presses Tab `count` times, then Shift+Tab as often, and checks that the focus moved and never left
   * the dialog element that holds `selector` (the dialog itself counts as inside).
   */
  async assertFocusTrapped(selector, count = 8) {
    const [tab, shift] = ["\uE004", "\uE008"];
    const reached = [];
    for (const backwards of [false, true]) {
      const actions = [{ type: "keyDown", value: tab }, { type: "keyUp", value: tab }];
      if (backwards) actions.unshift({ type: "keyDown", value: shift }), actions.push({ type: "keyUp", value: shift });
      for (let i = 0; i < count; i++) {
        await this.request("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
        reached.push(await this.exec(`
          const element = document.activeElement;
          const text = (element.getAttribute("aria-label") ?? element.textContent ?? "").trim().slice(0, 24);
          const dialog = document.querySelector(arguments[0]).closest("dialog");
          return { inside: dialog !== null && element.closest("dialog") === dialog, name: element.tagName + " " + element.className + " " + text };`,
          selector));
      }
    }
    await this.request("DELETE", "/actions");
    assert.deepEqual(reached.filter((step) => !step.inside), [], `the focus left ${selector}`);
    assert.ok(new Set(reached.map((step) => step.name)).size >= 2, `the focus did not move in ${selector}`);
  }

  /** The page as the web view draws it. */
  async screenshot(name) {
    const png = await this.request("GET", "/screenshot");
    const file = join(outputFolder, `${name}.png`);
    writeFileSync(file, Buffer.from(png, "base64"));
    return file;
  }

  /** The whole screen, native window frame and dialogs included, once the page has painted. */
  async windowShot(name) {
    await this.execAsync("requestAnimationFrame(() => requestAnimationFrame(() => done()))");
    await sleep(300);
    const file = join(outputFolder, `${name}.png`);
    execFileSync("import", ["-window", "root", file], { env: { ...process.env, DISPLAY: this.xvfb.display } });
    return file;
  }

  /**
   * Chooses the File menu's first item with real keys: F10 opens the menu bar from the window, Right moves past
   * the product's menu to File. `whileOpen` runs once the menu shows, before the item is chosen.
   */
  async chooseFirstFileMenuItem(whileOpen = async () => {}) {
    const env = { ...process.env, DISPLAY: this.xvfb.display };
    const window = this.windowGeometry().id;
    execFileSync("xdotool", ["windowfocus", "--sync", window], { env });
    execFileSync("xdotool", ["key", "--window", window, "--delay", "150", "F10", "Right"], { env });
    await sleep(500);
    await whileOpen();
    execFileSync("xdotool", ["key", "--window", window, "--delay", "150", "Down", "Return"], { env });
  }

  /** X11 facts about the main window, read with xdotool. */
  windowGeometry() {
    const env = { ...process.env, DISPLAY: this.xvfb.display };
    const id = execFileSync("xdotool", ["search", "--name", "Brindle Zevuvid Udevova"], { env }).toString().trim().split("\n")[0];
    const shell = execFileSync("xdotool", ["getwindowgeometry", "--shell", id], { env }).toString();
    const fields = Object.fromEntries(shell.trim().split("\n").map((line) => line.split("=")));
    const name = execFileSync("xdotool", ["getwindowname", id], { env }).toString().trim();
    return { id, name, x: Number(fields.X), y: Number(fields.Y), width: Number(fields.WIDTH), height: Number(fields.HEIGHT) };
  }

  /** Queues answers for the scripted dialogs: {open: [...], save: [...], confirm: [...]}. */
  scriptDialogs(queues) {
    writeFileSync(this.dialogScript, JSON.stringify(queues));
  }

  /** Every dialog call so far, in order. */
  dialogCalls() {
    const log = `${this.dialogScript}.log`;
    if (!existsSync(log)) return [];
    return readFileSync(log, "utf8").split("\n").filter(Boolean).map((line) => JSON.parse(line));
  }

  /** The text the store holds under `key`, or null when it holds none. A list kept row by row reads as its
   * whole JSON text, exactly as the application rebuilds it. */
  stored(key) {
    const script = `
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
row = db.execute("SELECT value FROM entries WHERE key = ?", (sys.argv[2],)).fetchone()
if row is None:
    sys.exit(3)
elif row[0] is not None:
    sys.stdout.write(row[0])
else:
    rows = db.execute("SELECT record FROM list_records WHERE key = ? ORDER BY seq", (sys.argv[2],))
    sys.stdout.write("[" + ",".join(record for (record,) in rows) + "]")
`;
    try {
      return execFileSync("python3", ["-c", script, join(this.dataFolder, "store.sqlite"), key]).toString();
    } catch (error) {
      if (error.status === 3) return null;
      throw error;
    }
  }

  /** The folder of the application's private data in this home. */
  get dataFolder() {
    return join(this.home, ".local/share/com.brindle.udevova");
  }

  get logFile() {
    return join(this.home, ".local/state/com.brindle.udevova/Brindle Zevuvid Udevova.log");
  }

  /** Quits the application; the home folder stays for a restart. */
  async quit() {
    try {
      await fetch(`http://127.0.0.1:${this.port}/session/${this.session}`, { method: "DELETE" });
    } catch {
      // the driver may already be gone
    }
    const exited = new Promise((resolve) => (this.driver.exitCode !== null ? resolve() : this.driver.on("exit", resolve)));
    try {
      process.kill(-this.driver.pid, "SIGTERM");
    } catch {
      // already gone
    }
    await exited;
    this.xvfb.process.kill("SIGTERM");
    // The host ends a moment after the driver; a start on this home again must find its data folder free.
    const lock = join(this.dataFolder, "instance.lock");
    await until(() => !existsSync(lock) || spawnSync("flock", ["--nonblock", lock, "true"]).status === 0, "the data folder to be free");
  }
}

/** Starts the application. Pass `home` to start again on the data of an earlier run, `nativeDialogs` for the
 * real GTK dialogs instead of scripted ones. */
export async function launch({ home = makeHome(), dialogs = {}, nativeDialogs = false } = {}) {
  assert.ok(hostBinary, "BRINDLE_E2E_HOST must name the e2e test host");
  const xvfb = await startXvfb();
  const port = await freePort();
  const dialogScript = join(home, "dialog-script.json");
  writeFileSync(dialogScript, JSON.stringify(dialogs));
  const env = { ...process.env, ...sessionEnv(home, xvfb.display) };
  // Its own process group, so that quitting ends the driver, the bus and the application together.
  const driver = spawn("dbus-run-session", ["--", "WebKitWebDriver", `--port=${port}`], {
    env,
    detached: true,
    stdio: ["ignore", "ignore", "inherit"],
  });
  for (let attempt = 0; ; attempt++) {
    try {
      const status = await fetch(`http://127.0.0.1:${port}/status`);
      if (status.ok) break;
    } catch {
      if (attempt > 200) throw new Error("WebKitWebDriver did not start");
    }
    await sleep(50);
  }
  const created = await fetch(`http://127.0.0.1:${port}/session`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({
      capabilities: {
        alwaysMatch: {
          "webkitgtk:browserOptions": {
            binary: hostBinary,
            args: nativeDialogs ? [] : [`--dialog-script=${dialogScript}`],
          },
        },
      },
    }),
  }).then((response) => response.json());
  if (!created.value?.sessionId) throw new Error(`no session: ${JSON.stringify(created)}`);
  const app = new App({ home, xvfb, driver, port, session: created.value.sessionId, dialogScript });
  await app.waitFor("#root > *");
  return app;
}

/** Runs one scenario with a fresh application and always quits it. */
export async function withApp(options, scenario) {
  const app = await launch(options);
  try {
    await scenario(app);
  } finally {
    await app.quit();
  }
}

/**
 * What a desktop session whose home is `home` on X display `display` sets for the programs it starts: their
 * folders, the display, settings kept in memory and no accessibility bridge.
 */
export function sessionEnv(home, display) {
  return {
    HOME: home,
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_STATE_HOME: join(home, ".local/state"),
    XDG_CACHE_HOME: join(home, ".cache"),
    XDG_CONFIG_HOME: join(home, ".config"),
    DISPLAY: display,
    GSETTINGS_BACKEND: "memory",
    NO_AT_BRIDGE: "1",
  };
}

export function removeHome(home) {
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}

/** Waits in node until `condition` (sync or async) holds, polling every 50 ms. */
export async function until(condition, what, timeoutMs = 10000) {
  for (const end = Date.now() + timeoutMs; Date.now() < end; await sleep(50)) {
    if (await condition()) return;
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** A file's text, "" while it is not there. */
export const fileText = (path) => (existsSync(path) ? readFileSync(path, "utf8") : "");

export { assert, sleep };
