// How fast a project is added in the running window with 100,000 entries stored (five projects, ten years
// back from today) and a backup location chosen, so the backup after each add runs as it does for anyone:
// from the trusted click on "Add" in the project add row to just after the frame that shows the new
// project's card was painted (and, to tell the page's share from the frame's, to the card being in the
// document), against the same change made without a call or a render, the two taking turns. The figures
// are printed and written to project_add_timing.json in the output folder; each press must show exactly its
// own new card.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { withApp, assert, outputFolder } from "./harness.mjs";
import { freshHome } from "./invoice_store.mjs";
import { afterPaint, backupsWritten, shownToPerson, storeTenYears, summary } from "./timing.mjs";

const cardNames = (app) => app.exec(`return [...document.querySelectorAll(".pp-card-name")].map((b) => b.textContent)`);

await withApp(freshHome(), async (app) => {
  await app.waitFor(".wc-rows .wc-cell");
  await app.waitUntil(`return document.querySelector("main").getAttribute("aria-busy") === "false"`);
  await app.clickButton("Agree");

  await storeTenYears(app);
  // Selecting scrolls the calendar to the working day: back to the panel once that smooth scroll ends.
  await app.scrollSettled();
  await app.exec(`window.scrollTo({ top: 0, behavior: "instant" })`);

  // Each press on "Add" is timed to the frame after the card with the typed name is in the panel.
  await app.exec(`
    window.__addTimes = [];
    window.__inDocumentTimes = [];
    const record = (ms) => window.__addTimes.push(ms);
    document.addEventListener("click", (event) => {
      if (!event.target.closest?.(".pp-add-row .pp-green")) return;
      const name = document.querySelector(".pp-add-name").value;
      const cards = document.querySelector(".pp-cards");
      const shown = () => [...cards.querySelectorAll(".pp-card-name")].some((card) => card.textContent === name);
      const watch = new MutationObserver(() => {
        if (!shown()) return;
        watch.disconnect();
        window.__inDocumentTimes.push(performance.now() - event.timeStamp);
        (${afterPaint})(event.timeStamp, record);
      });
      watch.observe(cards, { childList: true, characterData: true, subtree: true });
    }, true);`);
  // The reference, in the same window: the least the same change costs to the painted frame. A trusted click
  // on the panel's heading puts a copy of the last card after it, with no call and no render; the copy goes
  // again once painted, so the next add finds the panel as Preact left it.
  await app.exec(`
    window.__copyTimes = [];
    window.__copyWatch = new AbortController();
    const record = (ms) => window.__copyTimes.push(ms);
    document.querySelector(".pp-heading").addEventListener("click", (event) => {
      const cards = document.querySelector(".pp-cards");
      window.__copy = cards.appendChild(cards.lastElementChild.cloneNode(true));
      (${afterPaint})(event.timeStamp, record);
    }, { signal: window.__copyWatch.signal });`);
  const adds = 30;
  const before = await cardNames(app);
  const backupsBefore = await backupsWritten(app);
  for (let i = 0; i < adds; i++) {
    await app.clickButton("Add Project");
    await app.type(".pp-add-name", `Added ${i + 1}`);
    await shownToPerson(app);
    await app.click(".pp-add-row .pp-green");
    await app.waitUntil("return window.__addTimes.length === arguments[0]", 5000, i + 1);
    await shownToPerson(app);
    await app.click(".pp-heading");
    await app.waitUntil("return window.__copyTimes.length === arguments[0]", 5000, i + 1);
    await app.exec("window.__copy.remove()");
  }
  await app.exec("window.__copyWatch.abort()");
  const after = await cardNames(app);
  assert.deepEqual(after, [...before, ...Array.from({ length: adds }, (_, i) => `Added ${i + 1}`)], "each press added its own card");
  assert.equal(await app.exec(`return document.querySelector(".pp-add-row")`), null, "the add row closed");
  assert.ok((await backupsWritten(app)) > backupsBefore, "backups were written while the adds were timed");
  const addTimes = await app.exec("return window.__addTimes");
  const inDocumentTimes = await app.exec("return window.__inDocumentTimes");
  const copyTimes = await app.exec("return window.__copyTimes");

  const figures = {
    entries: 100_000,
    addProjectClickToPainted: summary(addTimes),
    addProjectClickToCardInDocument: summary(inDocumentTimes),
    referenceCardCopyClickToPainted: summary(copyTimes),
  };
  writeFileSync(join(outputFolder, "project_add_timing.json"), JSON.stringify(figures, null, 2));
  console.log(JSON.stringify(figures, null, 2));
});
