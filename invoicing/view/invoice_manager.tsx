/** The "invoices" tab. */
export function InvoiceManager() {
  return <div class="invoice-manager" />;
}
