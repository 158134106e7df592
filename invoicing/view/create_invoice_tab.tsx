import type { ComponentChildren } from "preact";
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { invoke } from "../../core/view/channel";
import type { CreateView, InvoiceForm, InvoiceSummary, LineItemRow } from "./invoice_api";
import { Alert, Panel, Section } from "./invoice_panels";
import { PeriodEntriesTable } from "./period_entries_table";
import { splitVatLine } from "./vat_line";

type Props = {
  form: InvoiceForm;
  onFormChange: (change: Partial<InvoiceForm>) => void;
  generating: boolean;
  onGenerate: () => void;
};

/** A view with the form it was computed for, and the number of the request that asked for it. */
type Shown = { serial: number; form: InvoiceForm; view: CreateView };

/** The "Create Invoice" tab: the form, and everything the core computes for it, top to bottom. */
export function CreateInvoiceTab({ form, onFormChange, generating, onGenerate }: Props) {
  const [shown, setShown] = useState<Shown | null>(null);
  const requests = useRef(0);
  const { projectId, periodStart, periodEnd } = form;

  // A layout effect, so the request leaves as the field changes rather than after the next frame.
  useLayoutEffect(() => {
    const serial = ++requests.current;
    const asked = { projectId, periodStart, periodEnd };
    // Replies may overtake each other while the user types a date; only the newest request's is drawn.
    invoke("invoice.createView", asked).then(
      (view) => {
        if (serial === requests.current) setShown({ serial, form: asked, view });
      },
      (error: string) => console.error("invoice.createView failed:", error),
    );
  }, [projectId, periodStart, periodEnd]);

  if (shown === null) return <Panel heading="Create New Invoice" />;
  const { view } = shown;
  return (
    <Panel heading="Create New Invoice">
      <div class="ci-fields">
        <Field
          id="invoice-project"
          label="Select Project"
          note={
            view.incomplete && (
              <p class="ci-note is-warning">Project missing required fields (rate, client name, client address)</p>
            )
          }
        >
          <select
            id="invoice-project"
            class="ci-input"
            value={projectId ?? ""}
            onChange={(event) => onFormChange({ projectId: event.currentTarget.value || null })}
          >
            <option value="">Choose a project...</option>
            {view.projects.map((project) => (
              <option key={project.id} value={project.id} dir="auto">
                {project.label}
              </option>
            ))}
          </select>
        </Field>
        <DateField
          id="invoice-period-start"
          label="Period Start"
          hint="Select the start date for this invoice period"
          value={periodStart}
          onChange={(text) => onFormChange({ periodStart: text })}
        />
        <DateField
          id="invoice-period-end"
          label="Period End"
          hint="Select the end date for this invoice period"
          value={periodEnd}
          onChange={(text) => onFormChange({ periodEnd: text })}
        />
      </div>
      {view.entries && (
        <Section heading="Time Entries for Invoice Period">
          <p class="ci-text">{view.entries.notice}</p>
          {/* Each view starts its own table: scrolled to the top, holding only the rows that came with it. */}
          <PeriodEntriesTable key={shown.serial} entries={view.entries} period={shown.form} />
        </Section>
      )}
      {view.summary && <SummarySection summary={view.summary} />}
      {view.refusal !== null && (
        <Alert tone="red" heading="Cannot generate invoice">
          {view.refusal}
        </Alert>
      )}
      {view.billingRefusal && (
        <Alert tone="red" heading="Cannot generate invoice">
          {view.billingRefusal}
        </Alert>
      )}
      {view.lineItems && <LineItemsSection items={view.lineItems} />}
      {view.nothingLeft && (
        <Alert tone="yellow" heading="No uninvoiced entries found">
          All time entries in the selected period have already been invoiced. Please select a different date range or
          check existing invoices.
        </Alert>
      )}
      <button type="button" class="ci-generate" disabled={!view.canGenerate || generating} onClick={onGenerate}>
        {generating ? "Generating..." : "Generate Invoice"}
      </button>
    </Panel>
  );
}

type FieldProps = { id: string; label: string; note: ComponentChildren; children: ComponentChildren };

function Field({ id, label, note, children }: FieldProps) {
  return (
    <div class="ci-field">
      <label class="ci-label" for={id}>
        {label}
      </label>
      {children}
      {note}
    </div>
  );
}

type DateFieldProps = { id: string; label: string; hint: string; value: string; onChange: (text: string) => void };

/** A period day; the hint shows while it is empty. */
function DateField({ id, label, hint, value, onChange }: DateFieldProps) {
  return (
    <Field id={id} label={label} note={value === "" && <p class="ci-note">{hint}</p>}>
      <input
        type="date"
        id={id}
        class="ci-input"
        value={value}
        onInput={(event) => onChange(event.currentTarget.value)}
      />
    </Field>
  );
}

function SummarySection({ summary }: { summary: InvoiceSummary }) {
  return (
    <Section heading="Invoice Summary">
      <dl class="ci-figures">
        <Figure label="Total Hours">
          {summary.totalHours}
          {summary.excluded !== null && (
            <>
              {" "}
              <span class="ci-excluded">{summary.excluded}</span>
            </>
          )}
        </Figure>
        <Figure label="Hourly Rate">{summary.rate}</Figure>
        <Figure label="Subtotal">{summary.subtotal}</Figure>
        {summary.vat && <VatFigure line={summary.vat} />}
        <Figure label="Amount Due" tone={summary.amountDueTone}>
          {summary.amountDue}
        </Figure>
      </dl>
      {summary.deposit !== null && <p class="ci-deposit">{summary.deposit}</p>}
      {summary.note !== null && <p class="ci-deposit-note">{summary.note}</p>}
    </Section>
  );
}

/**
 * The VAT line ("VAT (19%): €165.54", "VAT (reverse charge): €0.00") as a figure
 * of its own: what comes before its first ": " is the caption, the rest the value.
 */
function VatFigure({ line }: { line: string }) {
  const { caption, amount } = splitVatLine(line);
  return <Figure label={caption}>{amount}</Figure>;
}

type FigureProps = { label: string; tone?: InvoiceSummary["amountDueTone"]; children: ComponentChildren };

function Figure({ label, tone, children }: FigureProps) {
  return (
    <div class="ci-figure">
      <dt class="ci-figure-label">{label}</dt>
      <dd class={tone === undefined ? "ci-figure-value" : `ci-figure-value tone-${tone}`}>{children}</dd>
    </div>
  );
}

function LineItemsSection({ items }: { items: LineItemRow[] }) {
  return (
    <Section heading="Invoice Line Items">
      <p class="ci-text">Based on uninvoiced time entries only</p>
      <div class="table-frame">
        <table class="data-table ci-table">
          <thead>
            <tr>
              <th class="column-heading">Description</th>
              <th class="column-heading is-centred">Hours</th>
              <th class="column-heading is-numeric">Rate</th>
              <th class="column-heading is-numeric">Amount</th>
            </tr>
          </thead>
          <tbody>
            {items.map((item, index) => (
              <tr key={index}>
                <td class="ci-description" dir="auto">
                  {item.description}
                </td>
                <td class="is-centred">{item.hours}</td>
                <td class="is-numeric">{item.rate}</td>
                <td class="is-numeric">{item.amount}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </Section>
  );
}
