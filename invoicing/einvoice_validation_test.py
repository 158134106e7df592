"""The e-invoice XML checked by the official EN 16931 rules for CII.

Compiles the rules' stylesheet once into the build folder, runs einvoice_validation_writer, and validates all it
wrote in one node process: every invoice has no failed assert, a copy with a tampered grand total breaks BR-CO-15,
the awkward client name reads back as written and the long invoice keeps its 200 lines.

    einvoice_validation_test.py <writer> <source folder> <build folder>
"""
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

RAM = "{urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100}"


def compiled_rules(source, build):
    # The stylesheet is kept compressed, as published and unchanged; the compiler reads it unpacked.
    packed = os.path.join(source, "tests/validation/en16931-cii/EN16931-CII-validation.xslt.gz")
    compiled = os.path.join(build, "en16931-cii.sef.json")
    if not os.path.exists(compiled) or os.path.getmtime(compiled) < os.path.getmtime(packed):
        rules = os.path.join(build, "EN16931-CII-validation.xslt")
        with gzip.open(packed, "rb") as text, open(rules, "wb") as unpacked:
            shutil.copyfileobj(text, unpacked)
        xslt3 = os.path.join(source, "node_modules/.bin/xslt3")
        subprocess.run([xslt3, f"-xsl:{rules}", f"-export:{compiled}", "-nogo", "-relocate:on"], check=True)
    return compiled


def main(writer, source, build):
    compiled = compiled_rules(source, build)
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([writer, folder], check=True)
        with open(os.path.join(folder, "manifest.json"), encoding="utf-8") as file:
            written = json.load(file)
        files = [os.path.join(folder, each["file"]) for each in written]

        tampered = os.path.join(folder, "tampered-total.xml")
        with open(files[0], encoding="utf-8") as file:
            text = file.read()
        text, replaced = re.subn(r"<ram:GrandTotalAmount>[^<]*<", "<ram:GrandTotalAmount>1.00<", text)
        assert replaced == 1, "no grand total to tamper with"
        with open(tampered, "w", encoding="utf-8") as file:
            file.write(text)

        validator = os.path.join(source, "tests/validation/en16931-cii/validate.mjs")
        run = subprocess.run(["node", validator, compiled, *files, tampered], check=True, stdout=subprocess.PIPE)
        reports = json.loads(run.stdout)

        for path in files:
            asserts = reports[path]
            print(f"{os.path.basename(path)}: {len(asserts)} failed asserts")
            for each in asserts:
                failures.append(f"{os.path.basename(path)}: {each['id']} ({each['flag']}) {each['text']}")
        tampered_ids = sorted({each["id"] for each in reports[tampered]})
        print(f"tampered-total.xml: {len(reports[tampered])} failed asserts: {', '.join(tampered_ids)}")
        if "BR-CO-15" not in tampered_ids:
            failures.append(f"a tampered grand total did not break BR-CO-15: {tampered_ids}")

        for each in written:
            tree = ElementTree.parse(os.path.join(folder, each["file"]))
            name = tree.find(f".//{RAM}BuyerTradeParty/{RAM}Name").text
            if name != each["clientName"]:
                failures.append(f"{each['file']}: client name {name!r}, written {each['clientName']!r}")
        lines = ElementTree.parse(os.path.join(folder, "200-lines.xml")).findall(f".//{RAM}IncludedSupplyChainTradeLineItem")
        if len(lines) != 200:
            failures.append(f"200-lines.xml has {len(lines)} lines")

    print(f"{len(files)} invoices validated")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
