import { useState } from "preact/hooks";
import { invoke } from "../../core/view/channel";
import { rowWindow, usePagedRows } from "../../core/view/windowed_rows";
import type { EntriesPanel, InvoiceForm, PeriodRow } from "./invoice_api";

const rowHeight = 40;
/** The scroller's max-height in invoice_manager.css: never more rows than this are in view. */
const viewHeight = 240;

type Props = { entries: EntriesPanel; period: InvoiceForm };

/**
 * The period's entries, however many there are. Every row has the same height, so the spacer gives the
 * scroller its full height and only the rows in view and a margin are in the document; rows past the
 * ones that came with the view are asked for a page at a time as they come into reach.
 */
export function PeriodEntriesTable({ entries, period }: Props) {
  const [firstInView, setFirstInView] = useState(0);
  const { from, to } = rowWindow(firstInView, Math.ceil(viewHeight / rowHeight), entries.count);
  const loaded = usePagedRows(
    entries.count,
    entries.rows,
    from,
    to,
    (start, count) => invoke("invoice.periodRows", { ...period, from: start, count }),
    "invoice.periodRows",
  );

  const rows = [];
  for (let index = from; index < to; index++) rows.push(<EntryRow key={index} index={index} row={loaded[index]} />);
  return (
    <div
      class="pe-scroll"
      role="table"
      // Focusable, so the keyboard scrolls it too.
      tabIndex={0}
      aria-rowcount={entries.count + 1}
      onScroll={(event) => setFirstInView(Math.floor(event.currentTarget.scrollTop / rowHeight))}
    >
      <div class="pe-row pe-head" role="row" aria-rowindex={1}>
        <span role="columnheader" class="column-heading">Status</span>
        <span role="columnheader" class="column-heading">Date</span>
        <span role="columnheader" class="column-heading">Time</span>
        <span role="columnheader" class="column-heading">Description</span>
      </div>
      <div class="pe-body" role="rowgroup" style={{ height: entries.count * rowHeight }}>
        {rows}
      </div>
    </div>
  );
}

/** One entry at its place in the spacer; empty until its page has come. */
function EntryRow({ index, row }: { index: number; row: PeriodRow | undefined }) {
  const place = { top: index * rowHeight, height: rowHeight };
  if (row === undefined) return <div class="pe-row" role="row" aria-rowindex={index + 2} style={place} />;
  return (
    <div class={row.invoiced ? "pe-row is-invoiced" : "pe-row"} role="row" aria-rowindex={index + 2} style={place}>
      <span role="cell">
        {row.invoiced ? (
          <>
            <span title="Already invoiced">⚠️</span> Invoiced
          </>
        ) : (
          <span class="pe-included" title="Will be included">
            ✓
          </span>
        )}
      </span>
      <span role="cell">{row.date}</span>
      <span role="cell">{row.time}</span>
      <span role="cell" class="pe-description" dir="auto" title={row.description}>
        {row.description}
      </span>
    </div>
  );
}
