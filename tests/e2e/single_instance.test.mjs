// The program started again while it runs on the same data folder. In one session the second start brings
// the running window to the front and ends with status 0, never touching the data folder; without a session
// bus the lock on the data folder refuses it, in a message box, on standard error and in the log, with
// status 101. Plain starts of the program, as from the desktop's menu: no WebDriver.
import { spawn, execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { assert, fileText, hostBinary, makeHome, outputFolder, removeHome, sessionEnv, sleep, startXvfb, until } from "./harness.mjs";

assert.ok(hostBinary, "BRINDLE_E2E_HOST must name the e2e test host");
const alreadyRunning = "Brindle Zevuvid Udevova is already running with this data folder.";
const started = []; // every process this test starts, ended by its id at the end
const busGroups = []; // the process groups of the session buses, each with the services it started
const xvfb = await startXvfb();
started.push(xvfb.process);
const x = (tool, ...args) => execFileSync(tool, args, { env: { ...process.env, DISPLAY: xvfb.display } }).toString();

/** The session's environment for the programs started in `home`, with the system's PATH and nothing else. */
const homeEnv = (home) => ({ PATH: process.env.PATH, ...sessionEnv(home, xvfb.display) });

/**
 * A session bus of this test's own, as a desktop session has one, living in `home`: the services it starts on
 * demand (the accessibility bus among them) keep their sockets there, never beside another run's. Its own
 * process group, so the end of the test stops them with it.
 */
function startBus(home) {
  return new Promise((resolve, reject) => {
    const bus = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], {
      env: homeEnv(home),
      stdio: ["ignore", "pipe", "ignore"],
      detached: true,
    });
    busGroups.push(bus.pid);
    let text = "";
    bus.stdout.on("data", (chunk) => {
      text += chunk.toString();
      if (text.includes("\n")) resolve(text.trim());
    });
    bus.on("exit", (code) => reject(new Error(`dbus-daemon exited with ${code}`)));
  });
}

/** Starts the host on `home`, in front of it `wrapper` (a command and its arguments) if given. */
function start(home, busAddress, wrapper = []) {
  const script = join(home, "dialog-script.json");
  writeFileSync(script, "{}");
  const env = { ...homeEnv(home), DBUS_SESSION_BUS_ADDRESS: busAddress };
  const [program, ...args] = [...wrapper, hostBinary, `--dialog-script=${script}`];
  const child = spawn(program, args, { env, stdio: ["ignore", "ignore", "pipe"] });
  started.push(child);
  const run = { child, stderr: "" };
  child.stderr.on("data", (chunk) => (run.stderr += chunk.toString()));
  run.ended = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  /** How it ended, or that it still runs after `ms`. */
  run.endedWithin = (ms) => {
    let timer;
    const late = new Promise((resolve) => (timer = setTimeout(() => resolve(`still running after ${ms} ms`), ms)));
    return Promise.race([run.ended, late]).finally(() => clearTimeout(timer));
  };
  return run;
}

/** The ids of the processes `pid` started, and of those they started, while they run. */
function descendants(pid) {
  let children = [];
  try {
    children = execFileSync("ps", ["-o", "pid=", "--ppid", String(pid)]).toString().split("\n").filter(Boolean).map(Number);
  } catch {
    // none: ps ends with status 1
  }
  return children.flatMap((child) => [child, ...descendants(child)]);
}

/**
 * Ends a started program and waits until its helper processes (the web view's) have ended too, so that none
 * still writes into its home when the home is removed.
 */
async function stop(run) {
  const helpers = descendants(run.child.pid);
  run.child.kill("SIGTERM");
  await run.ended;
  const running = (pid) => {
    try {
      process.kill(pid, 0);
      return true;
    } catch {
      return false;
    }
  };
  await until(() => !helpers.some(running), "the program's helper processes to end", 30000);
}

const logOf = (home) => fileText(join(home, ".local/state/com.brindle.udevova/Brindle Zevuvid Udevova.log"));

/** The id of a visible window whose title matches `name`, of process `pid` if given, once there is one. */
async function windowNamed(name, pid) {
  const search = ["search", "--all", "--onlyvisible", ...(pid ? ["--pid", String(pid)] : []), "--name", name];
  let id = "";
  await until(() => {
    try {
      id = x("xdotool", ...search).trim();
    } catch {
      id = ""; // none yet: xdotool ends with status 1
    }
    return id !== "";
  }, `a window ${name} ${pid ?? ""}`, 60000);
  return id.split("\n")[0];
}

/** The window titled with the product name that process `pid` shows. */
const windowOf = (pid) => windowNamed("^Brindle Zevuvid Udevova$", pid);

const viewable = (id) => /Map State: IsViewable/.test(x("xwininfo", "-id", id));
/** The children of the screen's root window, top to bottom as xwininfo lists them, as window ids in decimal. */
const stacking = () => [...x("xwininfo", "-root", "-children").matchAll(/^\s+(0x[0-9a-f]+)/gm)].map((m) => String(Number(m[1])));

try {
  // One session: the second start hands over to the first.
  {
    const home = makeHome();
    const busAddress = await startBus(home);
    const first = start(home, busAddress);
    const window = await windowOf(first.child.pid);
    await until(() => logOf(home).includes("main window opened"), "the first start to finish", 60000);

    // Out of sight: taken off the screen, and a window of another program put over where it was.
    x("xdotool", "windowunmap", "--sync", window);
    const other = spawn("xmessage", ["-geometry", "1600x1000+0+0", "another program"], {
      env: { ...process.env, DISPLAY: xvfb.display },
      stdio: "ignore",
    });
    started.push(other);
    const otherWindow = await windowNamed("^xmessage$");
    const above = (upper, lower) => stacking().indexOf(upper) < stacking().indexOf(lower);
    assert.ok(above(otherWindow, window) && !viewable(window), "the running window is out of sight");

    const trace = join(home, "second-start.trace");
    const second = start(home, busAddress, ["strace", "-f", "-qq", "-e", "trace=%file", "-o", trace]);
    const ended = await second.endedWithin(30000);
    assert.deepEqual(ended, { code: 0, signal: null }, `the second start: ${second.stderr}`);
    const files = fileText(trace);
    assert.ok(files.includes("Brindle Zevuvid Udevova.log"), "the trace saw the second start open its log");
    assert.ok(!files.includes(join(home, ".local/share/com.brindle.udevova")), "the second start touched the data folder");

    await until(() => viewable(window), "the running window to be shown again", 60000);
    assert.ok(above(window, otherWindow), "the running window is above the other program's");
    await until(() => logOf(home).includes("started again: main window brought to the front"), "the log line", 60000);
    assert.equal(first.child.exitCode, null, "the first start still runs");
    await sleep(1000); // for the window to be drawn again in the screenshot
    x("import", "-window", "root", join(outputFolder, "single-instance-brought-to-front.png"));

    other.kill("SIGTERM");
    await stop(first);
    removeHome(home);
  }

  // No session bus: the lock on the data folder refuses the second start.
  {
    const home = makeHome();
    const nowhere = `unix:path=${join(home, "no-bus")}`;
    const first = start(home, nowhere);
    await windowOf(first.child.pid);
    await until(() => logOf(home).includes("main window opened"), "the first start to finish", 60000);

    const second = start(home, nowhere);
    const box = await windowOf(second.child.pid);
    await sleep(1000); // for the box to be drawn in the screenshot
    x("import", "-window", "root", join(outputFolder, "single-instance-refused.png"));
    x("xdotool", "windowfocus", "--sync", box);
    x("xdotool", "key", "Escape");
    const ended = await second.endedWithin(30000);
    assert.deepEqual(ended, { code: 101, signal: null }, second.stderr);
    assert.ok(second.stderr.split("\n").includes(`error while running the application: ${alreadyRunning}`), second.stderr);
    assert.ok(logOf(home).includes(`[brindle::host][ERROR] ${alreadyRunning}\n`), "the refusal is in the log");
    assert.equal(first.child.exitCode, null, "the first start still runs");

    await stop(first);
    removeHome(home);
  }
} finally {
  for (const child of started) if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
  for (const group of busGroups) {
    try {
      process.kill(-group, "SIGTERM");
    } catch {
      // the group has ended already
    }
  }
}
