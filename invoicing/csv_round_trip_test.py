"""The CSV exports read back with Python's csv module, as a spreadsheet user's other tools would read them.

Runs csv_round_trip_writer on a fresh folder, then checks every cell against the store it wrote, and that
the files are exactly what Python's own writer makes of those cells: RFC 4180 quoting with CRLF line ends.
"""
import csv
from decimal import Decimal, ROUND_HALF_UP
import io
import json
import subprocess
import sys
import tempfile

GUARDED_STARTS = ("=", "+", "-", "@", "\t", "\r")


def guarded(text):
    return "'" + text if text.startswith(GUARDED_STARTS) else text


def read(path, columns):
    with open(path, "rb") as file:
        raw = file.read()
    assert raw.startswith(b"\xef\xbb\xbf"), f"{path}: no byte-order mark"
    text = raw[3:].decode("utf-8")
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    assert rows[0] == columns, rows[0]
    for row in rows:
        assert len(row) == len(columns), row
    rewritten = io.StringIO(newline="")
    csv.writer(rewritten, lineterminator="\r\n").writerows(rows)
    assert rewritten.getvalue() == text, f"{path}: not in RFC 4180 form with CRLF line ends"
    return [dict(zip(columns, row)) for row in rows[1:]]


def money(value):
    return f"{value:.2f}"


def main(writer):
    failures = []

    def check(what, got, expected):
        if got != expected:
            failures.append(f"{what}: got {got!r}, expected {expected!r}")

    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([writer, folder], check=True)
        with open(f"{folder}/store.json", encoding="utf-8") as file:
            store = json.load(file)
        projects = {}
        for project in store["projects"]:
            projects.setdefault(project["id"], project)
        billing = {}
        for invoice in store["invoices"]:
            if invoice["status"] != "ignored":
                for entry_id in invoice["timeEntryIds"]:
                    billing.setdefault(entry_id, invoice)

        entries = sorted(store["entries"], key=lambda e: (e["day"], e["timeSlot"]))
        rows = read(f"{folder}/time-entries.csv", ["Date", "Start", "End", "Hours", "Project", "Description",
                                                   "Invoice", "Rate", "Amount"])
        check("entry rows", len(rows), len(entries))
        for entry, row in zip(entries, rows):
            what = f"entry {entry['id']}"
            project = projects.get(entry["projectId"])
            invoice = billing.get(entry["id"])
            slot = entry["timeSlot"]
            check(what + " Date", row["Date"], entry["day"])
            check(what + " Start", row["Start"], f"{slot // 4:02}:{slot % 4 * 15:02}")
            check(what + " End", row["End"], f"{(slot + 1) // 4:02}:{(slot + 1) % 4 * 15:02}")
            check(what + " Hours", float(row["Hours"]), 0.25)
            check(what + " Project", row["Project"], guarded(project["name"]) if project else "")
            check(what + " Description", row["Description"], guarded(entry.get("description", "")))
            check(what + " Invoice", row["Invoice"], guarded(invoice["invoiceNumber"]) if invoice else "")
            rate = invoice["rate"] if invoice else (project or {}).get("rate")
            check(what + " Rate", row["Rate"], money(rate) if rate else "")
            # The exact binary value rounded to cents, exact ties away from zero.
            amount = Decimal(0.25 * rate).quantize(Decimal("0.01"), ROUND_HALF_UP) if rate else ""
            check(what + " Amount", row["Amount"], str(amount))

        rows = read(f"{folder}/invoices.csv", ["Number", "Project", "Client", "Invoice Date", "Due Date",
                                               "Period Start", "Period End", "Hours", "Rate", "Subtotal",
                                               "Deposit", "Total", "Status"])
        check("invoice rows", len(rows), len(store["invoices"]))
        for invoice, row in zip(store["invoices"], rows):
            what = f"invoice {invoice['id']}"
            project = projects.get(invoice["projectId"], {})
            check(what + " Number", row["Number"], guarded(invoice["invoiceNumber"]))
            check(what + " Project", row["Project"], guarded(project.get("name", "")))
            check(what + " Client", row["Client"], guarded(project.get("clientName", "")))
            for column, field in [("Invoice Date", "invoiceDate"), ("Due Date", "dueDate"),
                                  ("Period Start", "periodStart"), ("Period End", "periodEnd"),
                                  ("Status", "status")]:
                check(f"{what} {column}", row[column], invoice[field])
            for column in ["Hours", "Rate", "Subtotal", "Deposit", "Total"]:
                check(f"{what} {column}", row[column], money(invoice[column.lower()]))

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
