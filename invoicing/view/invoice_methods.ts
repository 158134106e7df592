// The invoice manager's methods in the page's method table (core/view/methods.ts): their params and replies.
// Inside `declare module`, names also resolve in that module: `Empty` and `RowRange` come from there.
import type {
  CreateView,
  GenerateOutcome,
  HistoryRow,
  HistoryView,
  InvoiceDetails,
  InvoiceForm,
  LogoState,
  ManagerOpened,
  PeriodRow,
  SavedAgain,
  SellerDetails,
} from "./invoice_api";

/**
 * A history row's invoice: its id and its place in the list, so a call reaches that one invoice even when
 * several share the id or none has one.
 */
type HistoryRowRef = { id: string; index: number };

declare module "../../core/view/methods" {
  interface Methods {
    /** The manager is shown afresh: its invoice list and header block are read from the store. */
    "invoice.open": { params: Empty; reply: ManagerOpened };
    "invoice.createView": { params: InvoiceForm; reply: CreateView };
    "invoice.periodRows": { params: InvoiceForm & RowRange; reply: PeriodRow[] };
    "invoice.generate": { params: InvoiceForm; reply: GenerateOutcome };
    /** The first rows, unless a range is given. */
    "invoice.history": { params: Partial<RowRange>; reply: HistoryView };
    "invoice.historyRows": { params: RowRange; reply: HistoryRow[] };
    "invoice.details": { params: HistoryRowRef; reply: InvoiceDetails | null };
    /** One step of the status cycle; the view answered holds the rows of the range given. */
    "invoice.advanceStatus": { params: HistoryRowRef & Partial<RowRange>; reply: HistoryView };
    "invoice.delete": { params: HistoryRowRef & Partial<RowRange>; reply: HistoryView };
    /** Writes the invoice's PDF again as it was first printed, where the user chooses; nothing is stored. */
    "invoice.savePdfAgain": { params: HistoryRowRef; reply: SavedAgain };
    /** Saves the invoice's e-invoice XML where the user chooses; refused for an invoice issued as no e-invoice. */
    "invoice.exportEInvoiceXml": { params: HistoryRowRef; reply: SavedAgain };
    /** Stored at once, and backed up. */
    "invoice.setHeaderBlock": { params: { text: string }; reply: Empty };
    "invoice.sellerDetails": { params: Empty; reply: SellerDetails };
    /** Stored at once, and backed up; a country code or IBAN that is no such thing is refused with its message. */
    "invoice.setSellerDetails": { params: SellerDetails; reply: Empty };

    // The logo on the settings tab.
    "logo.state": { params: Empty; reply: LogoState };
    /** Asks for a PNG, stores it, and tells the user how it went in a message box. */
    "logo.upload": { params: Empty; reply: LogoState };
    /** The page has asked for confirmation; removes it and tells the user in a message box. */
    "logo.remove": { params: Empty; reply: LogoState };
  }
}
