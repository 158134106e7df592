// The week the calendar opens on, as the application reckons it in this process's time zone, which it shares;
// and the Create Invoice tab's form set to one project's time of that week.

/** A date's Day text, "2026-12-14". */
export const dayOf = (date) =>
  `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, "0")}-${String(date.getDate()).padStart(2, "0")}`;

export const today = new Date();
export const monday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - ((today.getDay() + 6) % 7));
export const sunday = new Date(monday.getFullYear(), monday.getMonth(), monday.getDate() + 6);

/** The Create Invoice tab's project chosen by its label, and this week as its period. */
export async function chooseThisWeek(app, projectLabel) {
  const id = await app.exec(
    `return [...document.querySelectorAll("#invoice-project option")].find((o) => o.textContent === arguments[0]).value`,
    projectLabel,
  );
  await app.setField("#invoice-project", id);
  await app.setField("#invoice-period-start", dayOf(monday));
  await app.setField("#invoice-period-end", dayOf(sunday));
}
