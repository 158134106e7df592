// What the native invoice manager returns: every text the Create Invoice tab draws, computed by the core.
//
// invoice.open        {}                                                 -> ManagerOpened
// invoice.createView  {projectId: id|null, periodStart, periodEnd}       -> CreateView
// invoice.periodRows  {projectId, periodStart, periodEnd, from, count}   -> PeriodRow[]
// invoice.generate    {projectId, periodStart, periodEnd}                -> GenerateOutcome
// Periods are `Day` texts, or "" for an empty date field.

/** The manager was started afresh: its invoice list and header block were read from the store. */
export type ManagerOpened = { today: string };

/** One choice of the project drop-down: the name, with " (Incomplete)" when it cannot be invoiced. */
export type ProjectChoice = { id: string; label: string };

/** One row of the entries table. `date` is in the system locale's numeric form, `time` HH:MM. */
export type PeriodRow = { invoiced: boolean; date: string; time: string; description: string };

/** The entries table: `count` rows in all, of which `rows` holds the first ones; ask for more by range. */
export type EntriesPanel = { notice: string; count: number; rows: PeriodRow[] };

/** The summary's values as shown; `excluded` ("(3 excluded)"), `deposit` and `note` are null when not shown. */
export type InvoiceSummary = {
  totalHours: string;
  excluded: string | null;
  rate: string;
  subtotal: string;
  amountDue: string;
  /** Green when the amount due is above 0, red otherwise. */
  amountDueTone: "positive" | "negative";
  deposit: string | null;
  note: string | null;
};

export type LineItemRow = { description: string; hours: string; rate: string; amount: string };

/** Each panel is null (or false) when it is not shown. */
export type CreateView = {
  projects: ProjectChoice[];
  /** The selected project lacks rate, client name or client address: the red note shows. */
  incomplete: boolean;
  entries: EntriesPanel | null;
  summary: InvoiceSummary | null;
  /** The refusal panel's text, from "The amount due" to "project settings.". */
  refusal: string | null;
  lineItems: LineItemRow[] | null;
  nothingLeft: boolean;
  /** "Generate Invoice" may be pressed (while no generation runs). */
  canGenerate: boolean;
};

/**
 * The outcome of "Generate Invoice"; the native side has shown its message box already. On success the
 * form starts again on `today`, taken anew.
 */
export type GenerateOutcome = { success: true; filePath: string; today: string } | { success: false; error: string };
