import { useEffect, useState } from "preact/hooks";
import { invoke } from "../../page/channel";
import type { InvoiceForm } from "./create_invoice_tab";
import type { EntriesPanel, PeriodRow } from "./invoice_api";

const rowHeight = 40;
/** The scroller's max-height in invoice_manager.css: never more rows than this are in view. */
const viewHeight = 240;
/** Rows drawn beyond each edge of the view, so a short scroll shows no blank rows. */
const margin = 10;
const pageSize = 100;

type Props = { entries: EntriesPanel; period: InvoiceForm };

/**
 * The period's entries, however many there are. Every row has the same height, so the spacer gives the
 * scroller its full height and only the rows in view and a margin are in the document; rows past the
 * ones that came with the view are asked for a page at a time as they come into reach.
 */
export function PeriodEntriesTable({ entries, period }: Props) {
  const [firstInView, setFirstInView] = useState(0);
  const [cache] = useState(() => ({ rows: [...entries.rows] as (PeriodRow | undefined)[], asked: new Set<number>() }));
  const [, setArrivals] = useState(0);

  const from = Math.max(0, firstInView - margin);
  const to = Math.min(entries.count, firstInView + Math.ceil(viewHeight / rowHeight) + margin);

  useEffect(() => {
    for (const page of missingPages(cache.rows, from, to)) {
      if (cache.asked.has(page)) continue;
      cache.asked.add(page);
      const start = page * pageSize;
      const count = Math.min(pageSize, entries.count - start);
      invoke<PeriodRow[]>("invoice.periodRows", { ...period, from: start, count }).then(
        (rows) => {
          rows.forEach((row, offset) => (cache.rows[start + offset] = row));
          setArrivals((arrivals) => arrivals + 1);
        },
        (error: string) => {
          // Asked again when the user scrolls there again.
          cache.asked.delete(page);
          console.error("invoice.periodRows failed:", error);
        },
      );
    }
  }, [from, to]);

  const rows = [];
  for (let index = from; index < to; index++) rows.push(<EntryRow key={index} index={index} row={cache.rows[index]} />);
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

/** The pages holding a row in [from, to) that is not loaded yet. */
function missingPages(rows: (PeriodRow | undefined)[], from: number, to: number): Set<number> {
  const pages = new Set<number>();
  for (let index = from; index < to; index++) {
    if (rows[index] === undefined) pages.add(Math.floor(index / pageSize));
  }
  return pages;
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
