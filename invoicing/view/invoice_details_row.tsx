import type { ComponentChildren } from "preact";
import { useEffect, useState } from "preact/hooks";
import { TrashIcon } from "../../core/view/icons";
import { invoke } from "../../core/view/channel";
import type { InvoiceDetails, InvoiceProjectDetails } from "./invoice_api";
import { splitVatLine } from "./vat_line";

type Props = {
  id: string;
  /** The row's place in the history, which tells apart invoices that share an id. */
  index: number;
  number: string;
  /** The details last shown for this invoice, drawn until the new ones come; null when there are none. */
  known?: InvoiceDetails | null;
  onDetails?: (details: InvoiceDetails) => void;
  onDelete: () => void;
};

/**
 * The row under an opened invoice. It asks for the details each time it is drawn, since they show the
 * project as it is now; until they come it draws those it is given, so an open row that scrolls back into
 * view is as tall at once as it was. For an invoice the core no longer knows, it draws nothing.
 */
export function InvoiceDetailsRow({ id, index, number, known = null, onDetails, onDelete }: Props) {
  const [details, setDetails] = useState<InvoiceDetails | null>(known);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    invoke("invoice.details", { id, index }).then(
      (answer) => {
        setDetails(answer);
        if (answer !== null) onDetails?.(answer);
      },
      (error: string) => console.error("invoice.details failed:", error),
    );
  }, [id, index]);

  // Both save where the user chooses, and the native side tells how it went in a message box.
  const saveAs = (method: "invoice.savePdfAgain" | "invoice.exportEInvoiceXml") => () => {
    setSaving(true);
    invoke(method, { id, index })
      .catch((error: string) => console.error(`${method} failed:`, error))
      .finally(() => setSaving(false));
  };

  if (details === null) return null;
  return (
    <tr class="ih-details-row" data-number={number}>
      <td colSpan={6}>
        <div class="ih-details">
          <DetailsGroup heading="Invoice Details">
            <Entry label="Invoice Date:">{details.invoiceDate}</Entry>
            <Entry label="Due Date:">{details.dueDate}</Entry>
            <Entry label="Period:">{details.period}</Entry>
          </DetailsGroup>
          <DetailsGroup heading="Time & Rate">
            <Entry label="Hours:">{details.hours}</Entry>
            <Entry label="Hourly Rate:">{details.rate}</Entry>
            <Entry label="Subtotal:">{details.subtotal}</Entry>
          </DetailsGroup>
          <DetailsGroup heading="Financial Summary">
            {details.vat && <VatEntry line={details.vat} />}
            {details.deposit !== null && <Entry label="Deposit Applied:">{details.deposit}</Entry>}
            <Entry label="Total Amount:" class="ih-total">
              {details.total}
            </Entry>
          </DetailsGroup>
          {details.project !== null && <ProjectGroup project={details.project} />}
          <div class="ih-details-actions">
            <button type="button" class="button-outline" disabled={saving} onClick={saveAs("invoice.savePdfAgain")}>
              Save PDF Again
            </button>
            {details.eInvoice && (
              <button
                type="button"
                class="button-outline ih-export-xml"
                disabled={saving}
                onClick={saveAs("invoice.exportEInvoiceXml")}
              >
                Export E-invoice XML…
              </button>
            )}
            <button type="button" class="ih-delete" onClick={onDelete}>
              <TrashIcon class="ih-button-icon" />
              Delete Invoice
            </button>
          </div>
        </div>
      </td>
    </tr>
  );
}

function ProjectGroup({ project }: { project: InvoiceProjectDetails }) {
  return (
    <DetailsGroup heading="Project Information" class="ih-project-group">
      <Entry label="Project Name:">{project.name}</Entry>
      {project.client !== null && <Entry label="Client:">{project.client}</Entry>}
      {project.email !== null && <Entry label="Client Email:">{project.email}</Entry>}
      {project.address !== null && (
        <Entry label="Client Address:" class="ih-address">
          {project.address}
        </Entry>
      )}
    </DetailsGroup>
  );
}

type GroupProps = { heading: string; class?: string; children: ComponentChildren };

function DetailsGroup({ heading, class: className, children }: GroupProps) {
  return (
    <section class={className === undefined ? "ih-group" : `ih-group ${className}`}>
      <h4 class="ih-group-heading">{heading}</h4>
      <dl class="ih-entries">{children}</dl>
    </section>
  );
}

type EntryProps = { label: string; class?: string; children: string };

function VatEntry({ line }: { line: string }) {
  const { caption, amount } = splitVatLine(line);
  return <Entry label={`${caption}:`}>{amount}</Entry>;
}

function Entry({ label, class: className, children }: EntryProps) {
  return (
    <div class={className === undefined ? "ih-entry" : `ih-entry ${className}`}>
      <dt class="ih-label">{label}</dt>
      <dd class="ih-value" dir="auto">
        {children}
      </dd>
    </div>
  );
}
