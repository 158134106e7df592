// What the native invoice manager returns: every text the Create Invoice tab draws, computed by the core.
// Periods are `Day` texts, or "" for an empty date field.

/** The project and period the form is set to: the params of every call about the invoice to be. */
export type InvoiceForm = { projectId: string | null; periodStart: string; periodEnd: string };

/** The manager was started afresh: its invoice list and header block were read from the store. */
export type ManagerOpened = { today: string; headerBlock: string };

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
  /** Only for a project with billing settings: its currency's code ("EUR"). */
  currency?: string;
  /** Only for a project with billing settings: "VAT (19%): €165.54", "VAT (exempt): €0.00", or null without VAT. */
  vat?: string | null;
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
  /**
   * Only for a project with billing settings: why they stop the invoice ("Reverse charge needs the client's VAT
   * ID: …"), or null.
   */
  billingRefusal?: string | null;
};

/**
 * The outcome of "Generate Invoice"; the native side has shown its message box already. On success the
 * form starts again on `today`, taken anew.
 */
export type GenerateOutcome = { success: true; filePath: string; today: string } | { success: false; error: string };

/** The outcome of "Save PDF Again"; the native side has shown its message box already. */
export type SavedAgain = { success: true; filePath: string } | { success: false; error: string };

/** The badge colours of a status; "other" for a stored text that is none of the four. */
export type StatusTone = "unsent" | "sent" | "paid" | "ignored" | "other";

/** One row of the history, in stored order. `status` is the stored text as it is. */
export type HistoryRow = {
  id: string;
  number: string;
  /** The project's name, or "Unknown Project" when it was deleted. */
  project: string;
  date: string;
  amount: string;
  status: string;
  tone: StatusTone;
  /** "Click to change status (currently: sent, next: paid)" */
  tooltip: string;
};

/**
 * The history as the page draws it: how many rows, the rows [from, from + rows.length), and for each column
 * the few texts among all rows that could be its widest.
 */
export type HistoryView = {
  count: number;
  from: number;
  rows: HistoryRow[];
  widest: { number: string[]; project: string[]; date: string[]; amount: string[]; status: string[] };
};

/** The project's current details; null fields are not shown. */
export type InvoiceProjectDetails = { name: string; client: string | null; email: string | null; address: string | null };

/** An expanded invoice's details, every value as shown. `deposit` is "-$500.00", or null when none was deducted. */
export type InvoiceDetails = {
  invoiceDate: string;
  dueDate: string;
  /** "3/1/2025 - 3/31/2025" */
  period: string;
  hours: string;
  rate: string;
  subtotal: string;
  deposit: string | null;
  total: string;
  /** null when the project no longer exists. */
  project: InvoiceProjectDetails | null;
  /** Only for an invoice billed with billing settings: its currency's code and its VAT line, as in the summary. */
  currency?: string;
  vat?: string | null;
  /** Only for an invoice issued as an e-invoice, whose XML can be exported. */
  eInvoice?: true;
};

/**
 * The seller's tax details printed on invoices of projects with billing settings; "" when not set. The others are
 * what an e-invoice needs; a reply carries only those that are set.
 */
export type SellerDetails = {
  vatId: string;
  taxNumber: string;
  legalName?: string;
  street?: string;
  postcode?: string;
  city?: string;
  /** ISO 3166-1 alpha-2 */
  countryCode?: string;
  iban?: string;
  bic?: string;
};

/** The stored logo. `preview` is a small PNG data URL of it, or null when the stored bytes are no picture. */
export type LogoState = { hasLogo: boolean; preview: string | null };
