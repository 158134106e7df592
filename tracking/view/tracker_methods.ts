// The tracker's methods in the page's method table (core/view/methods.ts): their params and replies.
// Inside `declare module`, names also resolve in that module: `Empty` comes from there.
import type { Method, Reply } from "../../core/view/methods";
import type {
  AddedProject,
  BillingField,
  BillingSettings,
  CurrencyChoice,
  EInvoiceField,
  EInvoiceSettings,
  ProjectSettings,
  ProjectSummaryView,
  SettingsField,
  SummaryRow,
  TrackerState,
  WeekStep,
} from "./tracker_api";

declare module "../../core/view/methods" {
  interface Methods {
    /** The page is shown: the tracker starts afresh. */
    "tracker.open": { params: Empty; reply: TrackerState };
    "tracker.selectProject": { params: { projectId: string | null }; reply: TrackerState };
    "tracker.navigateWeek": { params: { direction: WeekStep }; reply: TrackerState };
    /** "Today" */
    "tracker.currentWeek": { params: Empty; reply: TrackerState };
    /** The cells, by key, become entries of the selected project. */
    "tracker.saveCells": { params: { cells: string[]; description: string }; reply: TrackerState };
    /** The selected project's entries in these cells go. */
    "tracker.deleteCells": { params: { cells: string[] }; reply: TrackerState };
    /** Stored fields of the project, such as its colour, by name. */
    "tracker.updateProject": { params: { id: string; fields: Record<string, unknown> }; reply: TrackerState };
    "tracker.deleteProject": { params: { id: string }; reply: TrackerState };

    // The project panel.
    /** Named as typed, with the next palette colour; a blank name adds none. */
    "tracker.addProject": { params: { name: string }; reply: AddedProject };
    /** Trimmed; a blank name changes nothing. */
    "tracker.renameProject": { params: { id: string; name: string }; reply: TrackerState };
    /** One settings field, as typed; a refused text fails with what the field shows. */
    "tracker.editProjectSetting": {
      params: { id: string; field: SettingsField | BillingField | EInvoiceField; text: string };
      reply: TrackerState;
    };
    /** null, like the summary's two, when the project no longer exists. */
    "tracker.projectSettings": { params: { id: string }; reply: ProjectSettings | null };
    /** The billing fields of the same form; null when the project no longer exists. */
    "tracker.projectBilling": { params: { id: string }; reply: BillingSettings | null };
    /** The e-invoice fields of the same form; null when the project no longer exists. */
    "tracker.projectEInvoice": { params: { id: string }; reply: EInvoiceSettings | null };
    /** Every currency a project can bill in, by code. */
    "tracker.currencies": { params: Empty; reply: CurrencyChoice[] };
    /** The summary window's texts with its first rows. */
    "tracker.projectSummary": { params: { id: string }; reply: ProjectSummaryView | null };
    "tracker.projectSummaryRows": { params: { id: string; from: number; count: number }; reply: SummaryRow[] | null };
  }
}

/** The methods that answer with the tracker's whole state. */
export type StateMethod = { [M in Method]: Reply<M> extends TrackerState ? M : never }[Method];
