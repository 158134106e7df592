// The project panel with real input: adding (names kept as typed, the palette colour by count, blank names
// refused), the settings form storing each keystroke, renaming on "Save" only, deleting a selected project,
// the summary window, the weekly summary, and names that are markup, emoji, right-to-left, as long as they
// may be or longer.
import { withApp, assert, sleep } from "./harness.mjs";
import { call } from "./native_calls.mjs";

const storedProjects = (app) => JSON.parse(app.stored("timeTracker_projects"));

const cardNames = (app) => app.exec(`return [...document.querySelectorAll(".pp-card-name")].map((b) => b.textContent)`);
const column = (index) => `.pp-column:nth-child(${index + 1})`;
const selectedCard = (app) =>
  app.exec(`return document.querySelector(".pp-card.is-selected .pp-card-name")?.textContent ?? null`);
const fieldValue = (app, field) => app.exec(`return document.querySelector('[data-field="${field}"]').value`);

// Waits until the stored projects satisfy `check`, as every keystroke's call lands.
async function storedSettles(app, check) {
  const start = Date.now();
  for (;;) {
    const projects = storedProjects(app);
    if (check(projects)) return projects;
    if (Date.now() - start > 10000) assert.fail(`the store never settled: ${JSON.stringify(projects)}`);
    await sleep(50);
  }
}

// Selecting a project scrolls the calendar to the working day: let that smooth scroll end, then go back up.
async function backToTop(app) {
  await app.scrollSettled();
  await app.exec(`window.scrollTo({ top: 0, behavior: "instant" })`);
}

// Reloads the page and waits for the new one's panel, at the top of the window.
async function reload(app) {
  await app.exec(`window.__beforeReload = true; location.reload()`);
  await app.waitUntil(`return !window.__beforeReload && document.querySelector(".pp-card") !== null`);
  await backToTop(app);
}


await withApp({}, async (app) => {
  await app.waitFor(".pp-card");
  await app.waitUntil(`return document.querySelector("main").getAttribute("aria-busy") === "false"`);
  await app.clickButton("Agree");
  assert.deepEqual(await cardNames(app), ["Client Work A", "Client Work B", "Internal Project"]);

  // A blank name does nothing: the row stays open with its text, by Enter and by "Add".
  await app.clickButton("Add Project");
  await app.type(".pp-add-name", "   \uE007");
  await app.clickButton("Add");
  await sleep(300);
  assert.equal(await app.exec(`return document.querySelector(".pp-add-name").value`), "   ");
  assert.equal(storedProjects(app).length, 3);
  // "Cancel" hides the row and keeps the text for the next time.
  await app.clickButton("Cancel");
  assert.equal(await app.exec(`return document.querySelector(".pp-add-name")`), null);
  await app.clickButton("Add Project");
  assert.equal(await app.exec(`return document.querySelector(".pp-add-name").value`), "   ");

  // The fourth project is stored as typed, spaces kept, in yellow; Enter adds it and closes the row.
  await app.type(".pp-add-name", "Site  \uE007");
  await app.waitUntil(`return document.querySelectorAll(".pp-card").length === 4`);
  assert.equal(await app.exec(`return document.querySelector(".pp-add-name")`), null);
  const site = storedProjects(app)[3];
  assert.deepEqual([site.name, site.color, Object.keys(site)], ["   Site  ", "yellow", ["id", "name", "color"]]);
  assert.equal((await cardNames(app))[3], "   Site  ");

  // The icons never change the selection; a second click on the card clears it.
  await app.click(`${column(3)} .pp-card-name`);
  await app.waitUntil(`return document.querySelector(".pp-card.is-selected") !== null`);
  await backToTop(app);
  await app.click(`${column(3)} .pp-summary-icon`);
  await app.waitFor(".modal-frame");
  await app.clickAt(8, 8);
  await app.waitUntil(`return document.querySelector(".modal-frame") === null`);
  await app.click(`${column(3)} .pp-settings-icon`);
  await app.waitFor(".project-settings");
  await app.click(`${column(3)} .pp-settings-icon`);
  await app.waitUntil(`return document.querySelector(".project-settings") === null`);
  assert.equal(await selectedCard(app), "   Site  ");
  assert.equal(app.stored("timeTracker_selectedProject"), site.id);
  await app.click(`${column(3)} .pp-card-name`);
  await app.waitUntil(`return document.querySelector(".pp-card.is-selected") === null`);
  assert.equal(app.stored("timeTracker_selectedProject"), null);

  // Opening B's settings while A's are open shows B's name in the only form.
  await app.click(`${column(0)} .pp-settings-icon`);
  await app.waitFor(`${column(0)} .project-settings`);
  await app.click(`${column(3)} .pp-settings-icon`);
  await app.waitFor(`${column(3)} .project-settings`);
  assert.equal(await app.exec(`return document.querySelectorAll(".project-settings").length`), 1);
  assert.equal(await app.exec(`return document.querySelector(".ps-name").value`), "   Site  ");

  // Every keystroke is stored; fast typing loses nothing and markup stays text. (The driver types no
  // characters beyond the basic plane, so emoji names are checked further down.)
  const client = `Acme & <b>Sons</b> "Ltd" שלום`;
  await app.type('[data-field="clientName"]', client);
  await app.type('[data-field="clientAddress"]', "1 Main St\uE007Springfield");
  await app.type('[data-field="rate"]', "75");
  await app.type('[data-field="deposit"]', "500");
  await storedSettles(app, (projects) => projects[3].deposit === 500);
  assert.deepEqual(storedProjects(app)[3], {
    ...site,
    clientName: client,
    clientAddress: "1 Main St\nSpringfield",
    rate: 75,
    deposit: 500,
  });
  assert.equal(await fieldValue(app, "clientName"), client);

  // Clearing the rate stores 0 and shows the placeholder.
  await app.type('[data-field="rate"]', "\uE003\uE003");
  await storedSettles(app, (projects) => projects[3].rate === 0);
  assert.equal(await fieldValue(app, "rate"), "");
  assert.equal(await app.exec(`return document.querySelector('[data-field="rate"]').placeholder`), "75.00");
  // A comma is no decimal mark: "12,5" stores 0, and the field keeps showing what was typed. Calls land in
  // order, so once the e-mail typed after it is stored, so is the rate.
  await app.type('[data-field="rate"]', "12,5");
  await app.type('[data-field="clientEmail"]', "ap@acme.example");
  await storedSettles(app, (projects) => projects[3].clientEmail === "ap@acme.example");
  assert.equal(storedProjects(app)[3].rate, 0);
  assert.equal(await app.exec(`return document.querySelector('[data-field="rate"]').validity.badInput`), true);
  await app.type('[data-field="rate"]', "\uE003\uE003\uE003\uE003" + "75");
  await storedSettles(app, (projects) => projects[3].rate === 75);

  // A colour swatch is stored at once; the ring follows it. The swatch is brought to the middle of the
  // window first, clear of the sticky bar and of a scroll still under way.
  await app.scrollSettled();
  await app.exec(`document.querySelector('.ps-swatch[title="teal"]').scrollIntoView({ block: "center", behavior: "instant" })`);
  await app.click('.ps-swatch[title="teal"]');
  await app.waitUntil(`return document.querySelector(".ps-swatch.is-current")?.title === "teal"`);
  assert.equal(storedProjects(app)[3].color, "teal");
  await app.exec(`window.scrollTo({ top: 0, behavior: "instant" })`);
  await app.windowShot("project-panel-settings");
  await app.exec(`document.querySelector(".ps-footer").scrollIntoView({ block: "end" })`);
  await app.windowShot("project-panel-settings-foot");
  await app.exec(`window.scrollTo({ top: 0, behavior: "instant" })`);

  // "Cancel" drops a changed name but keeps the settings; "Save" trims; a blank name changes nothing.
  await app.type(".ps-name", "\uE009a\uE009\uE017 Renamed ");
  await app.clickButton("Cancel", ".project-settings");
  await sleep(300);
  assert.equal(storedProjects(app)[3].name, "   Site  ");
  assert.equal(storedProjects(app)[3].color, "teal");
  await app.click(`${column(3)} .pp-settings-icon`);
  await app.waitFor(".ps-name");
  await app.type(".ps-name", "\uE009a\uE009\uE017  Portal <i>2</i>  ");
  await app.clickButton("Save");
  await app.waitUntil(`return document.querySelector(".project-settings") === null`);
  await storedSettles(app, (projects) => projects[3].name === "Portal <i>2</i>");
  assert.equal((await cardNames(app))[3], "Portal <i>2</i>");
  await app.click(`${column(3)} .pp-settings-icon`);
  await app.waitFor(".ps-name");
  await app.type(".ps-name", "\uE009a\uE009\uE017   ");
  await app.clickButton("Save");
  await sleep(300);
  assert.equal(storedProjects(app)[3].name, "Portal <i>2</i>");

  // Ten hours on one project: the summary window with its rows, badges and charge lines.
  const portal = storedProjects(app)[3];
  await call(app, "tracker.selectProject", { projectId: portal.id });
  const cells = [...Array(40).keys()].map((slot) => `2024-01-08|${slot + 32}`);
  assert.ok((await call(app, "tracker.saveCells", { cells: cells.slice(0, 20), description: "Design" })).ok);
  assert.ok((await call(app, "tracker.saveCells", { cells: cells.slice(20), description: "<b>Build</b>" })).ok);
  await app.click(`${column(3)} .pp-summary-icon`);
  await app.waitFor(".sum-table");
  assert.equal(await app.text(".modal-title"), "Portal <i>2</i> - Project Summary");
  assert.equal(await app.text(".sum-total"), "Total: 10h (2 entries)");
  const rows = await app.exec(
    `return [...document.querySelectorAll(".sum-table tbody tr")].map(
       (tr) => [...tr.cells].map((td) => td.textContent))`,
  );
  assert.deepEqual(rows, [
    ["Design", "Mon, Jan 8, 2024, 08:00 AM", "5h", "no invoice"],
    ["<b>Build</b>", "Mon, Jan 8, 2024, 01:00 PM", "5h", "no invoice"],
  ]);
  assert.equal(await app.exec(`return document.querySelector(".sum-table b")`), null);
  const foot = await app.exec(`return [...document.querySelectorAll(".sum-foot span")].map((span) => span.textContent)`);
  assert.deepEqual(foot, ["Total Hours:", "10h", "Total Charge:", "$250.00"]);
  assert.equal(await app.text(".sum-breakdown"), "(10h × $75.00/hr - $500.00 deposit)");
  await app.windowShot("project-summary-window");
  await app.assertFocusTrapped(".modal-frame");
  // A click on the panel itself keeps the window; a click on the backdrop closes it.
  await app.click(".sum-header");
  assert.notEqual(await app.exec(`return document.querySelector(".modal-frame")`), null);
  await app.clickAt(8, 8);
  await app.waitUntil(`return document.querySelector(".modal-frame") === null`);

  // Deleting the selected project takes its entries and the selection; "Cancel" keeps the form open.
  await reload(app);
  assert.notEqual(await app.exec(`return document.querySelector(".pp-card.is-selected")`), null);
  await app.click(`${column(3)} .pp-settings-icon`);
  await app.waitFor(".ps-name");
  // Opened from the keyboard, so the focus has a place to go back to.
  await app.exec(`[...document.querySelectorAll(".project-settings button")].find((b) => b.textContent.trim() === "Delete").focus({ preventScroll: true })`);
  await app.keys("\uE007");
  await app.waitFor(".delete-project-dialog");
  assert.equal(
    await app.text(".dp-message"),
    'Are you sure you want to delete "Portal <i>2</i>"? This action cannot be undone and will remove all associated time entries.',
  );
  await app.clickAt(8, 8);
  await app.windowShot("delete-project-dialog");
  await app.assertFocusTrapped(".delete-project-dialog");
  await app.clickButton("Cancel", ".delete-project-dialog");
  await app.waitUntil(`return document.querySelector(".delete-project-dialog") === null`);
  // The focus is back on the button that opened the dialog.
  assert.equal(await app.exec(`return document.activeElement.closest(".project-settings") !== null && document.activeElement.textContent.trim()`), "Delete");
  assert.notEqual(await app.exec(`return document.querySelector(".project-settings")`), null);
  await app.clickButton("Delete", ".project-settings");
  await app.waitFor(".delete-project-dialog");
  await app.clickButton("Delete", ".delete-project-dialog");
  await app.waitUntil(`return document.querySelectorAll(".pp-card").length === 3`);
  assert.equal(await app.exec(`return document.querySelector(".project-settings")`), null);
  assert.equal(storedProjects(app).length, 3);
  assert.equal(app.stored("timeTracker_timeEntries"), "[]");
  assert.equal(app.stored("timeTracker_selectedProject"), null);

  const typeName = (name) =>
    app.exec(
      `const input = document.querySelector(".pp-add-name");
       input.value = arguments[0];
       input.dispatchEvent(new Event("input", { bubbles: true }));`,
      name,
    );
  // A name longer than 1,000 characters is refused with a message under the field; the row stays open.
  await app.clickButton("Add Project");
  await typeName("x".repeat(1001));
  await app.clickButton("Add");
  await app.waitFor(".pp-box .field-message");
  assert.equal(await app.text(".pp-box .field-message"), "Project name is too long (at most 1,000 characters).");
  assert.equal(storedProjects(app).length, 3);
  await app.windowShot("project-name-too-long");

  // Names that are as long as they may be, right-to-left or emoji keep every control in reach.
  for (const name of ["x".repeat(1000), "مشروع العميل", "🎉🚀 Launch"]) {
    if ((await app.exec(`return document.querySelector(".pp-add-name")`)) === null) {
      await app.clickButton("Add Project");
    }
    await typeName(name);
    await app.clickButton("Add");
    await app.waitUntil(`return document.querySelector(".pp-add-name") === null`);
  }
  assert.equal(await app.exec(`return document.querySelector(".field-message")`), null);
  await app.waitUntil(`return document.querySelectorAll(".pp-card").length === 6`);
  assert.deepEqual(
    storedProjects(app).slice(3).map((project) => project.color),
    ["yellow", "purple", "pink"],
  );
  const reach = await app.exec(`
    const card = document.querySelectorAll(".pp-card")[3].getBoundingClientRect();
    const icons = document.querySelectorAll(".pp-card")[3].querySelector(".pp-card-icons").getBoundingClientRect();
    return { cardHeight: card.height, iconsInside: icons.right <= card.right && icons.top >= card.top };`);
  assert.ok(reach.iconsInside && reach.cardHeight < 150, JSON.stringify(reach));
  // Its summary window keeps the close button and the body in view.
  await app.click(`${column(3)} .pp-summary-icon`);
  await app.waitFor(".sum-empty");
  const frame = await app.exec(`
    const inView = (selector) => {
      const box = document.querySelector(selector).getBoundingClientRect();
      return box.left >= 0 && box.right <= innerWidth && box.top >= 0 && box.bottom <= innerHeight;
    };
    const text = document.querySelector(".sum-empty").textContent;
    return { close: inView(".modal-close"), empty: inView(".sum-empty"), text };`);
  assert.deepEqual(frame, { close: true, empty: true, text: "No time entries found for this project." });
  await app.windowShot("project-summary-long-name");
  await app.click(".modal-close");
  await app.waitUntil(`return document.querySelector(".modal-frame") === null`);

  // The weekly summary: every project's hours and the total, whichever week is shown.
  await call(app, "tracker.selectProject", { projectId: "1" });
  assert.ok((await call(app, "tracker.saveCells", { cells: cells.slice(0, 10), description: "" })).ok);
  await reload(app);
  await app.clickButton("Next Week");
  await sleep(300);
  const items = await app.exec(
    `return [...document.querySelectorAll(".ws-item")].map(
       (item) => item.querySelector(".ws-name").textContent + "=" + item.querySelector(".ws-hours").textContent)`,
  );
  assert.equal(items[0], "Client Work A=2.50h");
  assert.equal(items.at(-1), "Total=2.50h");
  assert.equal(items.length, 7);
  const columns = await app.exec(
    `return getComputedStyle(document.querySelector(".ws-grid")).gridTemplateColumns.split(" ").length`,
  );
  assert.equal(columns, 3);
  // Two columns below 64rem (the window is never narrower than 800 pixels, 50rem).
  await app.request("POST", "/window/rect", { width: 800, height: 700 });
  await app.waitUntil(`return innerWidth < 1024`);
  assert.equal(
    await app.exec(`return getComputedStyle(document.querySelector(".ws-grid")).gridTemplateColumns.split(" ").length`),
    2,
  );
  await app.exec(`document.querySelector(".weekly-summary").scrollIntoView({ block: "end" })`);
  await app.windowShot("weekly-summary-narrow");
  await app.request("POST", "/window/rect", { width: 1200, height: 800 });
  await app.waitUntil(`return innerWidth >= 1024`);
  await app.exec(`document.querySelector(".weekly-summary").scrollIntoView({ block: "end" })`);
  await app.windowShot("weekly-summary");
  await app.exec(`window.scrollTo(0, 0)`);
  await app.windowShot("project-panel-long-names");
});
