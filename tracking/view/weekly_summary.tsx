/** The slot under the calendar for the hours of each project; its content comes with the summaries. */
export function WeeklySummary() {
  return <div class="weekly-summary" />;
}
