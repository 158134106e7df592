// Runs the compiled EN 16931 rules on each XML file named after the compiled stylesheet, in this one process:
// loading the stylesheet takes seconds, running it on an invoice a fraction of that.
//
//   node validate.mjs <compiled.sef.json> <invoice.xml>...
// prints {"<invoice.xml>": [{"id": "BR-CO-15", "flag": "fatal"}, ...], ...}: the failed asserts of each file.
import { readFileSync } from "node:fs";
import SaxonJS from "saxon-js";

const [compiled, ...invoices] = process.argv.slice(2);
const stylesheet = JSON.parse(readFileSync(compiled, "utf8"));
const svrl = "http://purl.oclc.org/dsdl/svrl";
const failures = {};
for (const invoice of invoices) {
  const report = SaxonJS.transform(
    { stylesheetInternal: stylesheet, sourceFileName: invoice, destination: "document" },
    "sync",
  ).principalResult;
  const asserts = SaxonJS.XPath.evaluate("//svrl:failed-assert", report, {
    namespaceContext: { svrl },
    resultForm: "array",
  });
  failures[invoice] = asserts.map((assert) => ({
    id: assert.getAttribute("id"),
    flag: assert.getAttribute("flag"),
    text: assert.textContent.trim(),
  }));
}
process.stdout.write(JSON.stringify(failures));
