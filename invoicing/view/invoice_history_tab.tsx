import { Panel } from "./invoice_panels";

/** The manager's "Invoice History" tab. */
export function InvoiceHistoryTab() {
  return <Panel heading="Invoice History" />;
}
