import { Fragment } from "preact";
import { useEffect, useState } from "preact/hooks";
import { ArrowRightIcon } from "../../core/view/icons";
import { invoke } from "../../page/channel";
import { DeleteInvoiceDialog } from "./delete_invoice_dialog";
import type { HistoryRow } from "./invoice_api";
import { InvoiceDetailsRow } from "./invoice_details_row";
import { Panel } from "./invoice_panels";

type DeleteRequest = { id: string; number: string };

const logFailure = (method: string) => (error: string) => console.error(`${method} failed:`, error);

/**
 * The manager's "Invoice History" tab. The rows are the core's; the tab keeps only which of them are
 * open and which one the delete dialog asks about, and forgets both when the user leaves it.
 */
export function InvoiceHistoryTab() {
  const [rows, setRows] = useState<HistoryRow[] | null>(null);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const [deleteRequest, setDeleteRequest] = useState<DeleteRequest | null>(null);

  useEffect(() => {
    invoke<HistoryRow[]>("invoice.history").then(setRows, logFailure("invoice.history"));
  }, []);

  const toggle = (id: string) =>
    setExpanded((open) => {
      const next = new Set(open);
      if (!next.delete(id)) next.add(id);
      return next;
    });

  // Every press is one step; the core answers each with the whole list, in the order they were made.
  const advanceStatus = (id: string) =>
    invoke<HistoryRow[]>("invoice.advanceStatus", { id }).then(setRows, logFailure("invoice.advanceStatus"));

  const deleteInvoice = (id: string) => {
    // Closed before the reply, so a second press cannot ask for the same deletion again.
    setDeleteRequest(null);
    setExpanded((open) => {
      const next = new Set(open);
      next.delete(id);
      return next;
    });
    invoke<HistoryRow[]>("invoice.delete", { id }).then(setRows, logFailure("invoice.delete"));
  };

  if (rows === null) return <Panel heading="Invoice History" />;
  return (
    <Panel heading="Invoice History">
      {rows.length === 0 ? (
        <p class="ih-empty">No invoices created yet.</p>
      ) : (
        <div class="table-frame ih-scroll">
          <table class="data-table ih-table">
            <thead>
              <tr>
                <th class="column-heading ih-expand-cell" />
                <th class="column-heading">Invoice #</th>
                <th class="column-heading">Project</th>
                <th class="column-heading">Date</th>
                <th class="column-heading">Amount</th>
                <th class="column-heading">Status</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => (
                <Fragment key={row.id}>
                  <InvoiceRow
                    row={row}
                    open={expanded.has(row.id)}
                    onToggle={() => toggle(row.id)}
                    onAdvance={() => advanceStatus(row.id)}
                  />
                  {expanded.has(row.id) && (
                    <InvoiceDetailsRow
                      id={row.id}
                      number={row.number}
                      onDelete={() => setDeleteRequest({ id: row.id, number: row.number })}
                    />
                  )}
                </Fragment>
              ))}
            </tbody>
          </table>
        </div>
      )}
      {deleteRequest !== null && (
        <DeleteInvoiceDialog
          number={deleteRequest.number}
          onCancel={() => setDeleteRequest(null)}
          onDelete={() => deleteInvoice(deleteRequest.id)}
        />
      )}
    </Panel>
  );
}

type RowProps = { row: HistoryRow; open: boolean; onToggle: () => void; onAdvance: () => void };

function InvoiceRow({ row, open, onToggle, onAdvance }: RowProps) {
  return (
    <tr class="ih-row" data-number={row.number}>
      <td class="ih-expand-cell">
        <button
          type="button"
          class="ih-expand"
          aria-label={open ? "Collapse" : "Expand"}
          aria-expanded={open}
          onClick={onToggle}
        >
          <ArrowRightIcon class="ih-expand-icon" />
        </button>
      </td>
      <td class="ih-number">{row.number}</td>
      <td class="ih-project" dir="auto">
        {row.project}
      </td>
      <td>{row.date}</td>
      <td class="ih-amount">{row.amount}</td>
      <td>
        <button type="button" class={`ih-badge tone-${row.tone}`} title={row.tooltip} onClick={onAdvance}>
          {row.status}
        </button>
      </td>
    </tr>
  );
}
