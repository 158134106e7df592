// An automated accessibility audit (axe-core) of every view and dialog as a user reaches them: no critical
// or serious finding, apart from the contrast of the colours the application's look prescribes, which are
// listed below; and the actions a mouse can do are done here with the keyboard alone.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { withApp, assert, sleep, settingsDrawn } from "./harness.mjs";
import { call } from "./native_calls.mjs";

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

// Contrast findings that stay: colour pairs the application's look prescribes for these elements, as
// "foreground on background" and the classes of the elements that carry them.
const prescribedContrast = [
  // White on blue 500: "Add Project", "Today", the entry dialog's and the project settings' "Save", and the
  // filled cells of a blue project (white on the project's shade 500).
  ["#ffffff on #2b7fff", ["pp-button", "pp-blue", "wc-today", "entry-save", "is-filled"]],
  // White on red 500: "Delete" in the project settings and in the delete project dialog.
  ["#ffffff on #fb2c36", ["pp-red"]],
  // White on green 500: "Add" in the add row.
  ["#ffffff on #00c950", ["pp-green"]],
  // A green project's card: its name in shade 700 on shade 200.
  ["#008236 on #b9f8cf", ["pp-name-text"]],
  // "Amount Due" above zero: green oklch(62.7% .194 149.214) on white.
  ["#00a63e on #ffffff", ["tone-positive"]],
];
const prescribed = (finding) =>
  finding.rule === "color-contrast" &&
  prescribedContrast.some(
    ([colours, classes]) => colours === finding.colours && classes.some((name) => finding.classes.includes(name)),
  );

const findings = [];

/** Audits the page as it stands; `name` says where the user is. */
async function audit(app, name) {
  await app.execAsync("requestAnimationFrame(() => requestAnimationFrame(() => done()))");
  // The audit's source travels with the script: the page's content security policy forbids evaluating it.
  const violations = await app.execAsync(
    `${axeSource}
     axe.run(document, { resultTypes: ["violations"] }).then(
       (result) => done(result.violations
         .filter((v) => v.impact === "critical" || v.impact === "serious")
         .flatMap((v) => v.nodes.map((node) => ({
           rule: v.id,
           impact: v.impact,
           target: node.target.join(" "),
           classes: String(document.querySelector(node.target.at(-1))?.className ?? "").split(" "),
           colours: v.id === "color-contrast" ? node.any[0]?.data?.fgColor + " on " + node.any[0]?.data?.bgColor : undefined,
           summary: node.failureSummary,
         })))),
       (error) => done([{ rule: "axe failed", target: String(error) }]));`,
  );
  for (const finding of violations) {
    findings.push({ view: name, ...finding });
    console.log(JSON.stringify(findings.at(-1)));
  }
}

const [tab, enter, space, down, shift] = ["\uE004", "\uE007", " ", "\uE015", "\uE008"];

/**
 * Presses Tab until the focus is on the control that `selector` and `text` name, as a keyboard user
 * reaches it; fails when a whole round of the page does not get there.
 */
async function tabTo(app, selector, text = null) {
  for (let presses = 0; presses < 400; presses++) {
    const there = await app.exec(
      `const element = document.activeElement;
       return element.matches(arguments[0]) && (arguments[1] === null || element.textContent.trim() === arguments[1]);`,
      selector,
      text,
    );
    if (there) return;
    await app.keys(tab);
  }
  assert.fail(`Tab never reaches ${selector} ${text ?? ""}`);
}

/** Reaches a control with Tab and presses Enter on it. */
async function activate(app, selector, text = null) {
  await tabTo(app, selector, text);
  await app.keys(enter);
}

// What a pointer can press but the keyboard cannot reach: an element drawn as clickable that is no
// control, lies in none, and holds none.
const unreachable = (app) =>
  app.exec(`
    const controls = "button, a[href], input, select, textarea, summary, [tabindex]:not([tabindex='-1'])";
    return [...document.querySelectorAll("body *")]
      .filter((element) => getComputedStyle(element).cursor === "pointer")
      .filter((element) => !element.closest(controls) && !element.querySelector(controls))
      .map((element) => element.tagName + "." + element.className);`);

async function checkView(app, name) {
  await audit(app, name);
  assert.deepEqual(await unreachable(app), [], `controls out of the keyboard's reach in ${name}`);
}

await withApp({}, async (app) => {
  const documents = join(app.home, "Documents");
  app.scriptDialogs({ save: [join(documents, "backup.json"), join(documents, "invoice.pdf")] });
  await app.waitFor(".disclaimer-dialog");
  await checkView(app, "the disclaimer");
  await app.keys(enter);
  await app.waitUntil(`return document.querySelector(".disclaimer-dialog") === null`);
  await checkView(app, "the tracker without a project");

  // Everything from here on with the keyboard only, the settings fields excepted (typed by the channel).
  for (const [field, text] of [["rate", "80"], ["clientName", "Northwind Traders"], ["clientAddress", "1 Harbour Road"]]) {
    assert.ok((await call(app, "tracker.editProjectSetting", { id: "1", field, text })).ok);
  }
  await activate(app, ".pp-card-name", "Client Work A");
  await app.waitUntil(`return document.querySelector(".wc-project-cell").textContent === "Client Work A"`);
  await app.scrollSettled();
  await tabTo(app, ".wc-rows");
  // The grid holds the focus; a screen reader follows the focus cell, named by its day and time.
  const focusCell = await app.exec(`
    const cell = document.getElementById(document.activeElement.getAttribute("aria-activedescendant"));
    return { focused: cell.classList.contains("is-focused"),
             name: cell.getAttribute("aria-labelledby").split(" ").map((id) => document.getElementById(id).textContent).join(" ").trim() };`);
  assert.deepEqual(focusCell, { focused: true, name: `${await app.text(".wc-day-label")} 08:00` });
  await app.keys(enter);
  await app.waitFor(".entry-dialog");
  await checkView(app, "the entry dialog");
  await app.keys("Design");
  await activate(app, ".entry-save");
  await app.waitUntil(`return document.querySelectorAll(".wc-cell.is-filled").length === 1`);
  await checkView(app, "the tracker with a project and an entry");

  await activate(app, ".pp-summary-icon");
  await app.waitFor(".sum-table");
  await checkView(app, "the project summary");
  await activate(app, ".modal-close");
  await app.waitUntil(`return document.querySelector(".modal-frame") === null`);

  await activate(app, ".pp-settings-icon");
  await app.waitFor(".project-settings");
  await checkView(app, "the project settings");
  await activate(app, ".project-settings button", "Delete");
  await app.waitFor(".delete-project-dialog");
  await checkView(app, "the delete project dialog");
  await activate(app, ".delete-project-dialog button", "Cancel");
  await app.waitUntil(`return document.querySelector(".delete-project-dialog") === null`);
  await activate(app, ".project-settings button", "Cancel");

  await activate(app, "button", "Add Project");
  await app.waitFor(".pp-add-name");
  await checkView(app, "adding a project");
  await tabTo(app, ".pp-add-name");
  await app.keys("Site" + enter);
  await app.waitUntil(`return document.querySelectorAll(".pp-card").length === 4`);

  await activate(app, ".settings-button");
  await app.waitFor(settingsDrawn);
  await checkView(app, "the settings dialog");
  await activate(app, ".settings-restore");
  await app.waitFor(".confirm-dialog");
  await checkView(app, "the restore confirmation");
  await activate(app, ".confirm-dialog button", "Cancel");
  await activate(app, ".settings-done");
  await app.waitUntil(`return document.querySelector(".settings-dialog") === null`);

  // The invoices: a project and a period chosen from the keyboard, the invoice generated.
  await activate(app, ".navigation-bar button", "Invoices");
  await app.waitFor("#invoice-project");
  await checkView(app, "the empty invoice form");
  await tabTo(app, "#invoice-project");
  await app.keys(down);
  await app.waitUntil(`return document.querySelector("#invoice-project").value !== ""`);
  await checkView(app, "the invoice form with a project");
  // The entry lies on this week's Monday at 08:00, where the grid's keyboard focus starts.
  const today = new Date();
  const monday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - ((today.getDay() + 6) % 7));
  // A date field takes its month, day and year one at a time, Tab moving on to the next.
  const typed = (day) => [day.getMonth() + 1, day.getDate(), day.getFullYear()].join(tab);
  for (const [id, day] of [["#invoice-period-start", monday], ["#invoice-period-end", today]]) {
    await tabTo(app, id);
    await app.keys(typed(day));
  }
  await app.waitFor(".ci-table");
  await checkView(app, "the invoice form ready to generate");
  await activate(app, ".ci-generate");
  for (let i = 0; i < 200 && !app.stored("timeTracker_invoices"); i++) await sleep(50);
  assert.equal(JSON.parse(app.stored("timeTracker_invoices")).length, 1);

  await activate(app, ".im-tab", "Invoice History");
  await app.waitFor(".ih-expand");
  await checkView(app, "the invoice history");
  await tabTo(app, ".ih-badge");
  await app.keys(space);
  await app.waitUntil(`return document.querySelector(".ih-badge").textContent === "sent"`);
  await activate(app, ".ih-expand");
  await app.waitFor(".ih-delete");
  await checkView(app, "the invoice details");
  await activate(app, ".ih-delete");
  await app.waitFor(".di-dialog");
  await checkView(app, "the delete invoice dialog");
  await activate(app, ".di-cancel");
  await app.waitUntil(`return document.querySelector(".di-dialog") === null`);

  await activate(app, ".im-tab", "Settings");
  await app.waitFor(".ls-upload");
  await checkView(app, "the invoice settings");
});

assert.deepEqual(findings.filter((finding) => !prescribed(finding)), []);
