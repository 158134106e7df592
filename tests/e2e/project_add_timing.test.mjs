// How fast a project is added in the running window with 100,000 entries stored (five projects, ten years
// back from today): from the trusted click on "Add" in the project add row to just after the frame that
// shows the new project's card was painted (and, to tell the page's share from the frame's, to the card
// being in the document), against the same change made without a call or a render. The figures are printed
// and written to project_add_timing.json in the output folder; each press must show exactly its own new card.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { withApp, assert, outputFolder } from "./harness.mjs";
import { afterPaint, shownToPerson, storeTenYears, summary } from "./timing.mjs";

const cardNames = (app) => app.exec(`return [...document.querySelectorAll(".pp-card-name")].map((b) => b.textContent)`);

await withApp({}, async (app) => {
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
  const adds = 30;
  const before = await cardNames(app);
  for (let i = 0; i < adds; i++) {
    await app.clickButton("Add Project");
    await app.type(".pp-add-name", `Added ${i + 1}`);
    await shownToPerson(app);
    await app.click(".pp-add-row .pp-green");
    await app.waitUntil("return window.__addTimes.length === arguments[0]", 5000, i + 1);
  }
  const after = await cardNames(app);
  assert.deepEqual(after, [...before, ...Array.from({ length: adds }, (_, i) => `Added ${i + 1}`)], "each press added its own card");
  assert.equal(await app.exec(`return document.querySelector(".pp-add-row")`), null, "the add row closed");
  const addTimes = await app.exec("return window.__addTimes");
  const inDocumentTimes = await app.exec("return window.__inDocumentTimes");

  // The reference, in the same window: the least the same change costs to the painted frame. A trusted click
  // on the panel's heading puts a copy of the last card after it, with no call and no render.
  await app.exec(`
    window.__copyTimes = [];
    window.__copies = [];
    window.__copyWatch = new AbortController();
    const record = (ms) => window.__copyTimes.push(ms);
    document.querySelector(".pp-heading").addEventListener("click", (event) => {
      const cards = document.querySelector(".pp-cards");
      window.__copies.push(cards.appendChild(cards.lastElementChild.cloneNode(true)));
      (${afterPaint})(event.timeStamp, record);
    }, { signal: window.__copyWatch.signal });`);
  for (let i = 0; i < adds; i++) {
    await shownToPerson(app);
    await app.click(".pp-heading");
    await app.waitUntil("return window.__copyTimes.length === arguments[0]", 5000, i + 1);
  }
  const copyTimes = await app.exec(`
    window.__copyWatch.abort();
    for (const copy of window.__copies) copy.remove();
    return window.__copyTimes;`);
  assert.deepEqual(await cardNames(app), after, "the copies are gone");

  const figures = {
    entries: 100_000,
    addProjectClickToPainted: summary(addTimes),
    addProjectClickToCardInDocument: summary(inDocumentTimes),
    referenceCardCopyClickToPainted: summary(copyTimes),
  };
  writeFileSync(join(outputFolder, "project_add_timing.json"), JSON.stringify(figures, null, 2));
  console.log(JSON.stringify(figures, null, 2));
});
