#!/usr/bin/env python3
"""Kill soak of the file service's writes.

Each round starts the writer (kill_soak_writer.cpp), which makes change after change, each stored in the
SQLite store and then written as one file through the file service, and acknowledges each; kills it with
SIGKILL at a random moment; and checks what it left: every acknowledged change is in the store and in the
file, the file is one whole version (never a torn one), and no temporary file of ours is beside it. Every other round runs the writer as on a file system without unnamed
temporary files, where a kill during a write leaves its named temporary file: such leftovers are aged past
the minute after which a write removes them, and must be gone once the next round has written. A last
round in each mode runs to its end and must leave no leftover at all.

Not part of ctest: a thousand rounds take about a minute. Kills only the writers it starts, by their id.

    cmake --build build/ci --target kill_soak_writer
    tests/soak/kill_soak.py build/ci [--rounds 1000] [--max-delay-ms 60] [--seed 1]
"""

import argparse
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
from contextlib import closing
from pathlib import Path

TEMPORARY_PREFIX = ".brindle-write-"
STALE_SECONDS = 120  # past the minute after which a write removes a temporary file of ours


def version_text(n):
    """The file after change n, as the writer builds it."""
    lines = "".join(f"change {i} of the kill soak, long enough to tear\n" for i in range(1, n + 1))
    return (lines + f"end {n}\n").encode()


def change_of(text):
    """The change the text is the whole version of, or None."""
    at = text.rfind(b"end ")
    if at < 0:
        return None
    try:
        n = int(text[at + 4:].strip())
    except ValueError:
        return None
    return n if n >= 0 and version_text(n) == text else None


def leftovers(folder):
    return sorted(name for name in os.listdir(folder) if name.startswith(TEMPORARY_PREFIX))


class Soak:
    def __init__(self, writer, folder):
        self.writer = writer
        self.folder = folder
        self.file = folder / "soak.txt"
        self.file.write_bytes(version_text(0))
        self.change = 0  # the last acknowledged change
        self.figures = {
            "rounds": 0,
            "acknowledged changes": 0,
            "lost changes": 0,
            "lost store changes": 0,
            "torn files": 0,
            "kills before the first acknowledgement": 0,
            "unacknowledged change found written": 0,
            "writer failures": 0,
            "leftovers after a kill, unnamed mode": 0,
            "leftovers after a kill, named mode": 0,
            "leftovers not removed by the next write": 0,
            "leftovers at the end": 0,
        }
        self.aged = set()  # leftovers made stale, to be removed by the next write

    def stored_change(self):
        """The last change the store holds, as a new process opening it after the kill sees it."""
        try:
            with closing(sqlite3.connect(self.folder / "store.sqlite")) as store:
                row = store.execute("SELECT value FROM entries WHERE key = 'change'").fetchone()
        except sqlite3.OperationalError:  # killed before the store had its tables
            return 0
        return int(row[0]) if row else 0

    def run_writer(self, named, delay=None, changes=None):
        """Runs one writer, killed after `delay` seconds or left to make `changes`; its acknowledged changes."""
        command = [str(self.writer), str(self.folder)]
        if named:
            command.append("--unnamed-refused")
        if changes is not None:
            command += ["--changes", str(changes)]
        writer = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if delay is not None:
            time.sleep(delay)
            os.kill(writer.pid, signal.SIGKILL)
        out, _ = writer.communicate()
        acks = []
        for line in out.decode(errors="replace").splitlines():
            if line.startswith("ack "):
                acks.append(int(line[4:]))
            else:
                print(f"writer: {line}", file=sys.stderr)
                self.figures["writer failures"] += 1
        expected_end = -signal.SIGKILL if delay is not None else 0
        if writer.returncode != expected_end:
            print(f"writer ended with {writer.returncode}", file=sys.stderr)
            self.figures["writer failures"] += 1
        return acks

    def check(self, acks, named):
        f = self.figures
        f["acknowledged changes"] += len(acks)
        if not acks:
            f["kills before the first acknowledgement"] += 1
        acknowledged = acks[-1] if acks else self.change
        found = change_of(self.file.read_bytes())
        if found is None:
            f["torn files"] += 1
            print(f"round {f['rounds']}: torn file", file=sys.stderr)
            self.file.write_bytes(version_text(acknowledged))
            found = acknowledged
        elif found < acknowledged:
            f["lost changes"] += acknowledged - found
            print(f"round {f['rounds']}: change {found} found after change {acknowledged} was acknowledged",
                  file=sys.stderr)
        elif found > acknowledged:
            f["unacknowledged change found written"] += 1
        self.change = found
        stored = self.stored_change()
        if stored < acknowledged:
            f["lost store changes"] += acknowledged - stored
            print(f"round {f['rounds']}: the store holds change {stored} after {acknowledged}", file=sys.stderr)

        left = set(leftovers(self.folder))
        if acks:
            not_removed = self.aged & left
            f["leftovers not removed by the next write"] += len(not_removed)
            self.aged -= not_removed
            left -= not_removed
            for name in not_removed:
                (self.folder / name).unlink()
        fresh = left - self.aged
        f["leftovers after a kill, named mode" if named else "leftovers after a kill, unnamed mode"] += len(fresh)
        stale = time.time() - STALE_SECONDS
        for name in fresh:
            os.utime(self.folder / name, (stale, stale))
        self.aged |= fresh

    def round(self, max_delay):
        named = self.figures["rounds"] % 2 == 1
        acks = self.run_writer(named, delay=random.uniform(0, max_delay))
        self.check(acks, named)
        self.figures["rounds"] += 1

    def finish(self):
        """A last round in each mode, not killed: all is written and nothing is left."""
        for named in (False, True):
            acks = self.run_writer(named, changes=3)
            self.check(acks, named)
            if len(acks) != 3:
                self.figures["writer failures"] += 1
        self.figures["leftovers at the end"] = len(leftovers(self.folder))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", type=Path, help="the build folder holding tests/soak/kill_soak_writer")
    parser.add_argument("--rounds", type=int, default=1000)
    parser.add_argument("--max-delay-ms", type=float, default=60.0, help="latest kill after a writer starts")
    parser.add_argument("--seed", type=int, default=1)
    arguments = parser.parse_args()
    writer = (arguments.build / "tests/soak/kill_soak_writer").resolve()
    if not writer.exists():
        sys.exit(f"no writer at {writer}: cmake --build {arguments.build} --target kill_soak_writer")
    random.seed(arguments.seed)

    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="brindle-kill-soak-") as folder:
        soak = Soak(writer, Path(folder))
        for _ in range(arguments.rounds):
            soak.round(arguments.max_delay_ms / 1000)
        soak.finish()
        figures = soak.figures
        figures["last change"] = soak.change
    figures["seconds"] = round(time.monotonic() - started, 1)

    for name, value in figures.items():
        print(f"{name}: {value}")
    failures = ("lost changes", "lost store changes", "torn files", "writer failures", "leftovers not removed by the next write",
                "leftovers at the end")
    sys.exit(1 if any(figures[name] for name in failures) else 0)


if __name__ == "__main__":
    main()
