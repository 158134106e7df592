#!/usr/bin/env python3
"""Kill soak of the application's writes.

Each round starts the writer (kill_soak_writer.cpp): the application's own services over the real SQLite
store and real files, which make writes of every kind in a random order and acknowledge each — time entries
and projects stored through the application model, the backup file as the sync writes it, daily snapshots
and safety copies, and invoices generated through the invoice manager and the PDF writer, each saved to a
fresh path. The round kills the writer with SIGKILL at a random moment and checks what it left:

- nothing acknowledged is lost: every acknowledged entry, project and invoice is in the store, and every
  acknowledged invoice's number is in the record of issued numbers; the backup file holds all that was
  acknowledged before its last acknowledged write, and so does each acknowledged snapshot and safety copy;
- no file is partial: the backup file and every snapshot read as a whole backup, and every PDF ends with
  %%EOF and passes `qpdf --check`;
- no invoice number is issued twice: the number read from every PDF of every round, and the number of every
  stored invoice, each appears once (a PDF and the invoice stored for it share theirs);
- no temporary file of ours is left beyond the stale-file rule. Every other round runs the writer as on a
  file system without unnamed temporary files, where a kill during a write leaves its named temporary
  file: such leftovers are aged past the minute after which a write removes them, and must be gone once a
  later round has written into their folder. A last round in each mode writes every kind in turn to its
  end and must leave no leftover at all.

The next round's writer goes on with the same folder, as a restarted application does. Safety copies are
removed once checked, as the store copied into each grows with the rounds.

With --entries N, a first writer that is not killed stores N entries before the rounds, so that every round
reads, changes, backs up and copies a store of that size, and each kill may land during the read of it; those
N entries are acknowledged like any other. The kills then need a later latest moment (--max-delay-ms) to land
after the read as well as during it.

Not part of ctest: a thousand rounds take several minutes. Kills only the writers it starts, by their id.

    cmake --build build/ci --target kill_soak_writer
    tests/soak/kill_soak.py build/ci [--rounds 1000] [--max-delay-ms 120] [--seed 1] [--entries 0]
"""

import argparse
import json
import os
import random
import re
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
from collections import Counter
from contextlib import closing
from pathlib import Path

TEMPORARY_PREFIX = ".brindle-write-"
STALE_SECONDS = 120  # past the minute after which a write removes a temporary file of ours
DAILY_KEPT = 14
DAILY_NAME = re.compile(r"\d{4}-\d{2}-\d{2}\.json")
INVOICE_NUMBER = re.compile(r"S-(\d{6})-(\d+)")
BACKUP = Path("backup/backup.json")
SNAPSHOTS = Path("data/snapshots")
INVOICES = Path("invoices")
# The folder each kind of acknowledged write has written into.
FOLDER_OF = {"backup": BACKUP.parent, "snapshot": SNAPSHOTS, "safety": SNAPSHOTS, "invoice": INVOICES}
KINDS = ("entry", "project", "backup", "snapshot", "safety", "invoice")


def names_in(folder):
    """The names in a folder; none when the writer was killed before it made the folder."""
    return os.listdir(folder) if folder.exists() else []


def ids(records):
    return {record.get("id") for record in records}


def numbers(invoices):
    return [invoice.get("invoiceNumber") for invoice in invoices]


class Holdings:
    """What a copy of the store holds of what the checker looks for."""

    def __init__(self, lists):
        self.entries = ids(lists.get("timeTracker_timeEntries", []))
        self.projects = ids(lists.get("timeTracker_projects", []))
        self.invoices = set(numbers(lists.get("timeTracker_invoices", [])))

    def missing(self, acknowledged):
        """How many of the acknowledged (entries, projects, invoice numbers) are not held."""
        entries, projects, invoices = acknowledged
        return len(entries - self.entries) + len(projects - self.projects) + len(invoices - self.invoices)


def read_backup(path):
    """The lists of a backup file, or None when it does not read as a whole one."""
    try:
        members = json.loads(path.read_bytes())
        if not isinstance(members, dict):
            return None
        return {key: json.loads(value) if isinstance(value, str) else value for key, value in members.items()
                if key.startswith("timeTracker_")}
    except (ValueError, UnicodeDecodeError):
        return None


def pdf_number(path):
    """The invoice number a PDF shows, or None when it is not a whole PDF."""
    if not path.read_bytes().rstrip().endswith(b"%%EOF"):
        return None
    if subprocess.run(["qpdf", "--check", str(path)], capture_output=True).returncode != 0:
        return None
    text = subprocess.run(["pdftotext", str(path), "-"], capture_output=True).stdout.decode(errors="replace")
    found = INVOICE_NUMBER.search(text)
    return found.group(0) if found else None


class Soak:
    def __init__(self, writer, folder):
        self.writer = writer
        self.folder = folder
        # Everything acknowledged so far, and what was at the last acknowledged backup.
        self.acknowledged = (set(), set(), set())
        self.at_backup = (set(), set(), set())
        self.pdfs = {}  # every PDF checked: name -> number
        self.snapshots_checked = set()
        self.aged = {}  # folder -> leftovers made stale, to be removed by the next write into it
        self.figures = {"rounds": 0}
        self.figures.update({f"acknowledged {kind}": 0 for kind in KINDS})
        self.figures.update({
            "kills before the first acknowledgement": 0,
            "lost from the store": 0,
            "invoice numbers not recorded as issued": 0,
            "lost from the backup file": 0,
            "lost from snapshots": 0,
            "partial backup files": 0,
            "partial snapshots": 0,
            "partial PDFs": 0,
            "acknowledged PDFs missing": 0,
            "numbers issued twice": 0,
            "writer failures": 0,
            "leftovers after a kill, unnamed mode": 0,
            "leftovers after a kill, named mode": 0,
            "leftovers not removed by the next write": 0,
            "leftovers at the end": 0,
        })

    def fault(self, figure, message, count=1):
        if count:
            self.figures[figure] += count
            print(f"round {self.figures['rounds']}: {message}", file=sys.stderr)

    def run_writer(self, named, seed, delay=None, operations=None, fill=None):
        """Runs one writer, killed after `delay` seconds or left to make `operations`; its acknowledgements."""
        command = [str(self.writer), str(self.folder), "--seed", str(seed)]
        if named:
            command.append("--unnamed-refused")
        if operations is not None:
            command += ["--operations", str(operations)]
        if fill is not None:
            command += ["--fill", str(fill)]
        writer = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if delay is not None:
            time.sleep(delay)
            os.kill(writer.pid, signal.SIGKILL)
        out, _ = writer.communicate()
        acks = []
        for line in out.decode(errors="replace").splitlines():
            if line.startswith("ack "):
                acks.append(line[4:].split(" "))
            else:
                self.fault("writer failures", f"writer: {line}")
        expected_end = -signal.SIGKILL if delay is not None else 0
        if writer.returncode != expected_end:
            self.fault("writer failures", f"writer ended with {writer.returncode}")
        return acks

    def take(self, acks):
        """Follows the acknowledgements in order: the copies they promise, and the folders written."""
        entries, projects, invoices = self.acknowledged
        copies, pdfs, written = [], [], set()
        for kind, *what in acks:
            if kind == "filled":
                entries.update(f"fill-{n}" for n in range(int(what[0])))
                continue
            self.figures[f"acknowledged {kind}"] += 1
            if kind in FOLDER_OF:
                written.add(FOLDER_OF[kind])
            if kind == "entry":
                entries.add(what[0])
            elif kind == "project":
                projects.add(what[0])
            elif kind == "invoice":
                invoices.add(what[0])
                pdfs.append(tuple(what))
            elif kind == "backup":
                self.at_backup = tuple(set(held) for held in self.acknowledged)
            else:
                copies.append((what[0], tuple(set(held) for held in self.acknowledged)))
        return copies, pdfs, written

    def stored_lists(self):
        """The lists as a new process opening the store after the kill reads them."""
        lists = {}
        path = self.folder / "data/store.sqlite"
        if not path.exists():  # killed before the store was made
            return lists
        with closing(sqlite3.connect(path)) as store:
            try:
                stored = store.execute("SELECT key, value FROM entries").fetchall()
            except sqlite3.OperationalError:  # killed before the store had its tables
                return lists
            for key, value in stored:
                if value is None:
                    rows = store.execute("SELECT record FROM list_records WHERE key = ? ORDER BY seq", (key,))
                    lists[key] = [json.loads(record) for (record,) in rows]
                elif key.startswith("timeTracker_"):
                    lists[key] = json.loads(value)
        return lists

    def check_store(self):
        lists = self.stored_lists()
        self.fault("lost from the store", "acknowledged writes missing from the store",
                   Holdings(lists).missing(self.acknowledged))
        issued = lists.get("timeTracker_issuedNumbers", {}).get("S-", {})
        unrecorded = [number for number in self.acknowledged[2]
                      if issued.get(INVOICE_NUMBER.fullmatch(number).group(1), 0) < int(number.split("-")[2])]
        self.fault("invoice numbers not recorded as issued", f"not recorded as issued: {unrecorded}", len(unrecorded))
        return lists

    def check_backup(self):
        path = self.folder / BACKUP
        if not path.exists():
            self.fault("lost from the backup file", "no backup file", sum(map(len, self.at_backup)))
            return
        lists = read_backup(path)
        if lists is None:
            self.fault("partial backup files", "the backup file does not read as a whole")
            return
        self.fault("lost from the backup file", "acknowledged writes missing from the backup file",
                   Holdings(lists).missing(self.at_backup))

    def check_snapshots(self, copies):
        folder = self.folder / SNAPSHOTS
        names = [name for name in names_in(folder) if not name.startswith(TEMPORARY_PREFIX)]
        for name in set(names) - self.snapshots_checked:
            if read_backup(folder / name) is None:
                self.fault("partial snapshots", f"snapshot {name} does not read as a whole")
            self.snapshots_checked.add(name)
        kept = sorted((name for name in names if DAILY_NAME.fullmatch(name)), reverse=True)[:DAILY_KEPT]
        for name, acknowledged in copies:
            if not (folder / name).exists():
                pruned = DAILY_NAME.fullmatch(name) and len(kept) == DAILY_KEPT and name < kept[-1]
                if not pruned:
                    self.fault("lost from snapshots", f"acknowledged {name} is missing", sum(map(len, acknowledged)))
                continue
            lists = read_backup(folder / name)
            if lists is not None:
                self.fault("lost from snapshots", f"acknowledged writes missing from {name}",
                           Holdings(lists).missing(acknowledged))
        for name in names:
            if name.startswith("before-restore-"):
                (folder / name).unlink()

    def check_pdfs(self, pdfs, stored_invoices):
        folder = self.folder / INVOICES
        for name in sorted(set(names_in(folder)) - set(self.pdfs)):
            if name.startswith(TEMPORARY_PREFIX):
                continue
            number = pdf_number(folder / name)
            if number is None:
                self.fault("partial PDFs", f"PDF {name} is not whole or shows no number")
            self.pdfs[name] = number
        for number, name in pdfs:
            if self.pdfs.get(name) != number:
                self.fault("acknowledged PDFs missing", f"no PDF {name} showing {number}")
        twice = {number for number, count in Counter(self.pdfs.values()).items() if number and count > 1}
        twice |= {number for number, count in Counter(numbers(stored_invoices)).items() if count > 1}
        self.figures["numbers issued twice"] = len(twice)

    def check_leftovers(self, written, named):
        for sub in (BACKUP.parent, SNAPSHOTS, INVOICES):
            folder = self.folder / sub
            left = {name for name in names_in(folder) if name.startswith(TEMPORARY_PREFIX)}
            aged = self.aged.setdefault(sub, set())
            if sub in written:
                not_removed = aged & left
                self.fault("leftovers not removed by the next write", f"{sub}: {sorted(not_removed)} still there",
                           len(not_removed))
                for name in not_removed:
                    (folder / name).unlink()
                aged.clear()
                left -= not_removed
            fresh = left - aged
            self.figures["leftovers after a kill, named mode" if named else
                         "leftovers after a kill, unnamed mode"] += len(fresh)
            stale = time.time() - STALE_SECONDS
            for name in fresh:
                os.utime(folder / name, (stale, stale))
            aged |= fresh

    def check(self, acks, named):
        if not acks:
            self.figures["kills before the first acknowledgement"] += 1
        copies, pdfs, written = self.take(acks)
        lists = self.check_store()
        self.check_backup()
        self.check_snapshots(copies)
        self.check_pdfs(pdfs, lists.get("timeTracker_invoices", []))
        self.check_leftovers(written, named)

    def fill(self, entries):
        """The store's size before the rounds: a writer that is not killed stores its project and the entries."""
        acks = self.run_writer(False, 0, operations=0, fill=entries)
        if acks[-1:] != [["filled", str(entries)]]:
            self.fault("writer failures", f"the fill was acknowledged as {acks}")
        self.take(acks)
        self.check_store()

    def round(self, max_delay):
        named = self.figures["rounds"] % 2 == 1
        acks = self.run_writer(named, random.getrandbits(31), delay=random.uniform(0, max_delay))
        self.check(acks, named)
        self.figures["rounds"] += 1

    def finish(self):
        """A last round in each mode, not killed: every kind is written and nothing is left."""
        operations = 2 * len(KINDS)
        for named in (False, True):
            acks = self.run_writer(named, random.getrandbits(31), operations=operations)
            if len(acks) < operations:
                self.fault("writer failures", f"{len(acks)} acknowledgements of {operations} writes")
            self.check(acks, named)
        self.figures["leftovers at the end"] = sum(
            name.startswith(TEMPORARY_PREFIX) for sub in (BACKUP.parent, SNAPSHOTS, INVOICES)
            for name in names_in(self.folder / sub))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", type=Path, help="the build folder holding tests/soak/kill_soak_writer")
    parser.add_argument("--rounds", type=int, default=1000)
    parser.add_argument("--max-delay-ms", type=float, default=120.0, help="latest kill after a writer starts")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--entries", type=int, default=0, help="entries stored before the first round")
    arguments = parser.parse_args()
    writer = (arguments.build / "tests/soak/kill_soak_writer").resolve()
    if not writer.exists():
        sys.exit(f"no writer at {writer}: cmake --build {arguments.build} --target kill_soak_writer")
    random.seed(arguments.seed)

    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="brindle-kill-soak-") as folder:
        soak = Soak(writer, Path(folder))
        if arguments.entries:
            soak.fill(arguments.entries)
        for _ in range(arguments.rounds):
            soak.round(arguments.max_delay_ms / 1000)
        soak.finish()
        figures = soak.figures
        figures["PDFs"] = len(soak.pdfs)
    figures["seconds"] = round(time.monotonic() - started, 1)

    for name, value in figures.items():
        print(f"{name}: {value}")
    failures = ("lost from the store", "invoice numbers not recorded as issued", "lost from the backup file",
                "lost from snapshots", "partial backup files", "partial snapshots", "partial PDFs",
                "acknowledged PDFs missing", "numbers issued twice", "writer failures",
                "leftovers not removed by the next write", "leftovers at the end")
    sys.exit(1 if any(figures[name] for name in failures) else 0)


if __name__ == "__main__":
    main()
