// How fast a project is added in the running window with 100,000 entries stored (five projects, ten years
// back from today): from the trusted click on "Add" in the project add row to just after the frame that
// shows the new project's card was painted (and, to tell the page's share from the frame's, to the card
// being in the document). The figures are printed and written to
// project_add_timing.json in the output folder; each press must show exactly its own new card.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { withApp, assert, outputFolder } from "./harness.mjs";
import { afterPaint, storeTenYears, summary } from "./timing.mjs";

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
    await app.click(".pp-add-row .pp-green");
    await app.waitUntil("return window.__addTimes.length === arguments[0]", 5000, i + 1);
  }
  const after = await cardNames(app);
  assert.deepEqual(after, [...before, ...Array.from({ length: adds }, (_, i) => `Added ${i + 1}`)], "each press added its own card");
  assert.equal(await app.exec(`return document.querySelector(".pp-add-row")`), null, "the add row closed");
  const addTimes = await app.exec("return window.__addTimes");
  const inDocumentTimes = await app.exec("return window.__inDocumentTimes");

  const figures = {
    entries: 100_000,
    addProjectClickToPainted: summary(addTimes),
    addProjectClickToCardInDocument: summary(inDocumentTimes),
  };
  writeFileSync(join(outputFolder, "project_add_timing.json"), JSON.stringify(figures, null, 2));
  console.log(JSON.stringify(figures, null, 2));
});
