// Start-up failures end the shipped program with status 101 and a message on standard error,
// before any window is needed.
import { spawnSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { makeHome, assert } from "./harness.mjs";

const program = process.env.BRINDLE_APP;
assert.ok(program, "BRINDLE_APP must name the application");

function start(home, environment) {
  const env = { PATH: process.env.PATH, HOME: home, XDG_DATA_HOME: join(home, ".local/share"), ...environment };
  return spawnSync(program, [], { env, encoding: "utf8", timeout: 30000 });
}

// The log folder cannot be created: a file stands where it would go.
const blocked = makeHome();
writeFileSync(join(blocked, "state-is-a-file"), "");
const noFolder = start(blocked, { XDG_STATE_HOME: join(blocked, "state-is-a-file") });
assert.equal(noFolder.status, 101);
assert.match(noFolder.stderr, /^error while running the application: cannot create the log folder /m);

// The log file cannot be opened: a folder stands where it would go.
const occupied = makeHome();
mkdirSync(join(occupied, ".local/state/com.brindle.udevova/Brindle Zevuvid Udevova.log"), { recursive: true });
const noFile = start(occupied, { XDG_STATE_HOME: join(occupied, ".local/state") });
assert.equal(noFile.status, 101);
assert.match(noFile.stderr, /^error while running the application: cannot open the log file /m);
