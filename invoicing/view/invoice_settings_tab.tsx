import { Panel } from "./invoice_panels";

/** The manager's "Settings" tab. */
export function InvoiceSettingsTab() {
  return <Panel heading="Invoice Settings" />;
}
