// The application frame: the first start with its disclaimer and the lists it stores, "Agree" kept
// across a restart, the sticky top bar, and tab switching that recreates the tab's view.
import { withApp, makeHome, removeHome, assert } from "./harness.mjs";

const seedProjects =
  '[{"id":"1","name":"Client Work A","color":"blue"},{"id":"2","name":"Client Work B","color":"green"},' +
  '{"id":"3","name":"Internal Project","color":"purple"}]';

const disclaimerItems = [
  "You do so at your own risk.",
  "The author shall not be held liable for any damages, including but not limited to loss of data, lost profits, or business interruption, arising from its use or inability to use the software.",
  "No guarantees are made regarding support, bug fixes, or future updates.",
  "This tool is intended for basic billing and invoicing purposes only. It does not constitute legal, financial, or accounting advice.",
  "",
];


// Waits until the page has had its first display answered (the lists are written back by then).
const started = (app) => app.waitUntil(`return document.querySelector("main")?.getAttribute("aria-busy") === "false"`);


const present = (app, selector) => app.exec(`return document.querySelector(arguments[0]) !== null`, selector);

const home = makeHome();
try {
  await withApp({ home }, async (app) => {
    await app.waitFor(".disclaimer-dialog");
    await started(app);
    assert.equal(await app.text(".disclaimer-title"), "Legal Disclaimer");
    assert.equal(await app.text(".disclaimer-lead"), "By downloading or using this software, you agree that:");
    const items = await app.exec(`return [...document.querySelectorAll(".disclaimer-items li")].map((li) => li.textContent)`);
    assert.deepEqual(items, disclaimerItems);
    assert.equal(await app.text(".disclaimer-dialog button"), "Agree");
    assert.equal(
      await app.exec(`return getComputedStyle(document.querySelector(".backdrop")).backgroundColor`),
      "rgba(0, 0, 0, 0.5)",
    );
    await app.screenshot("frame-disclaimer");

    // Right after the first display the store holds the seed projects and an empty entry list.
    assert.equal(app.stored("timeTracker_projects"), seedProjects);
    assert.equal(app.stored("timeTracker_timeEntries"), "[]");
    assert.equal(app.stored("disclaimer"), null);

    await app.assertFocusTrapped(".disclaimer-dialog");
    // Neither the backdrop nor the Escape key closes it.
    await app.clickAt(20, 400);
    await app.keys("\uE00C");
    assert.ok(await present(app, ".disclaimer-dialog"));

    await app.click(".disclaimer-dialog button");
    await app.waitUntil(`return document.querySelector(".disclaimer-dialog") === null`);
    assert.equal(app.stored("disclaimer"), "true");

    // The top bar: 4rem of navigation with 0.5rem above and below, a 1px border, and it stays on top.
    const bar = await app.exec(`
      const rect = (selector) => document.querySelector(selector).getBoundingClientRect();
      return { bar: rect(".top-bar").height, nav: rect(".navigation-bar").height, logo: rect(".navigation-logo").width };`);
    assert.deepEqual(bar, { bar: 81, nav: 64, logo: 36 });
    const logoLabel = await app.exec(`return document.querySelector(".navigation-logo").getAttribute("aria-label")`);
    assert.equal(logoLabel, "Brindle Zevuvid Udevova");
    assert.equal(await app.exec(`return document.querySelector(".settings-button").title`), "Settings");
    const tabs = await app.exec(`return [...document.querySelectorAll(".navigation-tab")].map((tab) => tab.textContent)`);
    assert.deepEqual(tabs, ["Time Tracker", "Invoices"]);
    await app.screenshot("frame-time-tracker");
    const scrolledTop = await app.exec(`
      document.body.style.minHeight = "3000px";
      window.scrollTo(0, 600);
      const scrolled = [window.scrollY, document.querySelector(".top-bar").getBoundingClientRect().top];
      window.scrollTo(0, 0);
      document.body.style.minHeight = "";
      return scrolled;`);
    assert.deepEqual(scrolledTop, [600, 0]);

    // Each switch discards the hidden view and creates the shown one anew.
    const activeTab = () => app.text(".navigation-tab.is-active");
    await app.exec(`document.querySelector(".tracker-page").dataset.marked = "yes"`);
    await app.click(".navigation-tab:nth-child(2)");
    await app.waitFor(".invoice-manager");
    assert.equal(await present(app, ".tracker-page"), false);
    assert.equal(await activeTab(), "Invoices");
    await app.screenshot("frame-invoices");
    await app.click(".navigation-tab:nth-child(2)");
    assert.equal(await activeTab(), "Invoices");
    await app.click(".navigation-tab:nth-child(1)");
    await app.waitFor(".tracker-page");
    assert.equal(await present(app, ".invoice-manager"), false);
    assert.equal(await present(app, ".tracker-page[data-marked]"), false);
    assert.equal(await activeTab(), "Time Tracker");
  });

  // After a restart the accepted disclaimer stays closed and the stored lists are kept.
  await withApp({ home }, async (again) => {
    await started(again);
    assert.equal(await present(again, ".disclaimer-dialog"), false);
    assert.equal(await again.text(".navigation-tab.is-active"), "Time Tracker");
    assert.equal(again.stored("timeTracker_projects"), seedProjects);
    assert.equal(again.stored("timeTracker_timeEntries"), "[]");
  });
} finally {
  removeHome(home);
}
