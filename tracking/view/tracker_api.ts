// What the native tracker returns: everything the tracker page draws, computed by the core.

/** `hours` counts the project's entries of every week, as text with two decimals. */
export type ProjectCard = { id: string; name: string; color: string | null; hours: string };

/** A cell that shows an entry of the selected project. Every other cell looks like `empty`. */
export type FilledCell = { column: number; slot: number; text: string; tooltip: string };

export type WeekView = {
  title: string;
  /** The seven `Day`s, Monday first; a cell's key is its column's day, "|", its slot. */
  days: string[];
  labels: string[];
  /** The 96 time labels, 00:00 to 23:45. */
  slots: string[];
  /** The project cell of the header; `color` is a palette name, or null for no colours. */
  project: { text: string; color: string | null };
  empty: { look: "available" | "unavailable"; tooltip: string };
  filled: FilledCell[];
  /** What the edit dialog starts with and the hint under its text area. */
  dialog: { description: string; hint: string };
};

export type TrackerState = {
  selectedProject: string | null;
  projects: ProjectCard[];
  /** Hours of every entry of every project and week. */
  totalHours: string;
  week: WeekView;
};

/**
 * The answer to adding a project: the cards and the total afterwards, and false when the name was blank and
 * nothing was added. A new project changes nothing else the page shows.
 */
export type AddedProject = Pick<TrackerState, "projects" | "totalHours"> & { added: boolean };

/** The project's stored settings as the settings form's fields start; missing, empty and 0 are "". */
export type ProjectSettings = {
  name: string;
  rate: string;
  clientName: string;
  clientAddress: string;
  clientEmail: string;
  invoicePrefix: string;
  defaultWorkDescription: string;
  deposit: string;
};
/** The billing part of the settings form: each field's text, empty when not set. */
export type BillingSettings = {
  currency: string;
  invoiceLanguage: string;
  vatMode: string;
  vatRate: string;
  vatExemptReason: string;
  clientVatId: string;
  paymentTermsDays: string;
  /** How the form's amount labels write the currency the project bills in: "$", "€", "KWD". */
  currencySymbol: string;
  /** The client VAT ID does not look like one of its country; it is stored all the same. */
  clientVatIdWarning: string | null;
  /** What stops an invoice with these settings, such as reverse charge without the client's VAT ID. */
  notice: string | null;
};
/** The e-invoice part of the billing settings. `eInvoice` is typed as "true", "false" or "". */
export type EInvoiceSettings = { eInvoice: boolean; buyerCountryCode: string; buyerReference: string };
export type EInvoiceField = keyof EInvoiceSettings;
export type BillingField = Exclude<keyof BillingSettings, "currencySymbol" | "clientVatIdWarning" | "notice">;
export type SettingsField = Exclude<keyof ProjectSettings, "name">;

/** A currency for the searchable list: its ISO 4217 code and English name. */
export type CurrencyChoice = { code: string; name: string };

/** One merged row of the project summary; `tone` picks the badge colours. */
export type SummaryRow = {
  description: string;
  start: string;
  duration: string;
  status: string;
  tone: "none" | "unsent" | "sent" | "paid" | "other";
};

/**
 * Every text of the project summary window but its later rows: `rows` are the first of `count`, and the
 * others come from "tracker.projectSummaryRows". `widest` holds, for each column, the texts among all rows
 * that could be its widest. `charge` and `breakdown` are null when not shown.
 */
export type ProjectSummaryView = {
  title: string;
  total: string;
  count: number;
  rows: SummaryRow[];
  widest: { description: string[]; start: string[]; duration: string[]; status: string[] };
  totalHours: string;
  charge: string | null;
  breakdown: string | null;
};

export type WeekStep = "prev" | "next";
