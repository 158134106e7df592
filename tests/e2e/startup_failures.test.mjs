// Start-up failures end the shipped program with status 101 and a message on standard error, before any
// window is needed. (With a display the reason is also shown in a message box; these runs have none, and
// the last cases are about that.)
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

// Each case blocks one folder or file with something of the wrong kind, which stops even a process run as
// root, and gives the environment that points the program at it.
const cases = [
  {
    name: "the log folder cannot be created: a file stands where it would go",
    block: (home) => {
      writeFileSync(join(home, "state-is-a-file"), "");
      return { XDG_STATE_HOME: join(home, "state-is-a-file") };
    },
    stderr: /^error while running the application: cannot create the log folder /m,
  },
  {
    name: "the log file cannot be opened: a folder stands where it would go",
    block: (home) => {
      mkdirSync(join(home, ".local/state/com.brindle.udevova/Brindle Zevuvid Udevova.log"), { recursive: true });
      return { XDG_STATE_HOME: join(home, ".local/state") };
    },
    stderr: /^error while running the application: cannot open the log file /m,
  },
  {
    name: "the store folder cannot be created: a file stands where the data folder would go",
    block: (home) => {
      writeFileSync(join(home, "data-is-a-file"), "");
      return { XDG_DATA_HOME: join(home, "data-is-a-file") };
    },
    stderr: /^error while running the application: cannot create the store folder \S+data-is-a-file\/com\S+: /m,
  },
  {
    name: "the store cannot be opened: a folder stands where its file would go",
    block: (home) => {
      mkdirSync(join(home, ".local/share/com.brindle.udevova/store.sqlite"), { recursive: true });
      return {};
    },
    stderr: /^error while running the application: cannot open the store \S+\/store\.sqlite: /m,
  },
  {
    name: "there is no display",
    block: () => ({}),
    stderr: /^error while running the application: cannot open a display: DISPLAY is not set$/m,
  },
  {
    name: "the display cannot be opened",
    block: () => ({ DISPLAY: ":4097" }),
    stderr: /^error while running the application: cannot open the display :4097$/m,
  },
];

for (const c of cases) {
  const home = makeHome();
  const run = start(home, c.block(home));
  assert.equal(run.status, 101, `${c.name}: status ${run.status}, signal ${run.signal}\n${run.stderr}`);
  assert.match(run.stderr, c.stderr, c.name);
}
