import { Fragment } from "preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { ArrowRightIcon } from "../../core/view/icons";
import { SpacerRow, WidestRow } from "../../core/view/windowed_table";
import {
  RowHeights,
  rowWindow,
  scrollEvents,
  scrollingAncestor,
  usePagedRows,
  viewOf,
} from "../../core/view/windowed_rows";
import { invoke } from "../../core/view/channel";
import { DeleteInvoiceDialog } from "./delete_invoice_dialog";
import type { HistoryRow, HistoryView, InvoiceDetails } from "./invoice_api";
import { InvoiceDetailsRow } from "./invoice_details_row";
import { Panel } from "./invoice_panels";

type DeleteRequest = { id: string; number: string; index: number };

/** A row's height in invoice_history.css (its padding and badge), until a drawn row has been measured. */
const likelyRowHeight = 57;
/** The most rows one call answers with. */
const mostRowsPerCall = 500;

const logFailure = (method: string) => (error: string) => console.error(`${method} failed:`, error);

/**
 * The manager's "Invoice History" tab. The rows are the core's; the tab keeps only which of them are
 * open, which one the delete dialog asks about, the rows' heights and the details last shown, and forgets
 * them all when the user leaves it.
 */
export function InvoiceHistoryTab() {
  const [view, setView] = useState<HistoryView | null>(null);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const [deleteRequest, setDeleteRequest] = useState<DeleteRequest | null>(null);
  const [heights] = useState(() => new RowHeights(likelyRowHeight));
  const [knownDetails] = useState(() => new Map<string, InvoiceDetails>());
  // The rows the table draws: a change asks for these again with it, so they come back in the same reply.
  const drawn = useRef({ from: 0, to: 0 });

  useEffect(() => {
    invoke("invoice.history").then(setView, logFailure("invoice.history"));
  }, []);

  const drawnRange = () => ({
    from: drawn.current.from,
    count: Math.min(mostRowsPerCall, Math.max(0, drawn.current.to - drawn.current.from)),
  });

  const toggle = (id: string) =>
    setExpanded((open) => {
      const next = new Set(open);
      if (!next.delete(id)) next.add(id);
      return next;
    });

  // Every press is one step; the core answers each with the view, in the order they were made. The row's index
  // goes with its id, so a press reaches that one invoice even when several share the id or none has one.
  const advanceStatus = (id: string, index: number) =>
    invoke("invoice.advanceStatus", { id, index, ...drawnRange() }).then(
      setView,
      logFailure("invoice.advanceStatus"),
    );

  const deleteInvoice = ({ id, index }: DeleteRequest) => {
    // Closed before the reply, so a second press cannot ask for the same deletion again.
    setDeleteRequest(null);
    setExpanded((open) => {
      const next = new Set(open);
      next.delete(id);
      return next;
    });
    knownDetails.delete(id);
    invoke("invoice.delete", { id, index, ...drawnRange() }).then((next) => {
      // The rows after it move up one with their heights.
      if (next.count < heights.count()) heights.remove(index);
      setView(next);
    }, logFailure("invoice.delete"));
  };

  if (view === null) return <Panel heading="Invoice History" />;
  return (
    <Panel heading="Invoice History">
      {view.count === 0 ? (
        <p class="ih-empty">No invoices created yet.</p>
      ) : (
        <HistoryTable
          view={view}
          heights={heights}
          expanded={expanded}
          knownDetails={knownDetails}
          onDrawn={(from, to) => (drawn.current = { from, to })}
          onToggle={toggle}
          onAdvance={advanceStatus}
          onDeleteRequest={setDeleteRequest}
        />
      )}
      {deleteRequest !== null && (
        <DeleteInvoiceDialog
          number={deleteRequest.number}
          onCancel={() => setDeleteRequest(null)}
          onDelete={() => deleteInvoice(deleteRequest)}
        />
      )}
    </Panel>
  );
}

type TableProps = {
  view: HistoryView;
  heights: RowHeights;
  expanded: ReadonlySet<string>;
  knownDetails: Map<string, InvoiceDetails>;
  onDrawn: (from: number, to: number) => void;
  onToggle: (id: string) => void;
  onAdvance: (id: string, index: number) => void;
  onDeleteRequest: (request: DeleteRequest) => void;
};

/**
 * However many invoices there are, only the rows in the page's view and a margin are in the document: a
 * spacer row above and one below keep the table as tall as all rows would make it, and a hidden row of each
 * column's widest texts keeps the columns as wide. Rows differ in height (a long project name wraps, an open
 * row has its details under it), so each drawn row is measured and its height kept; rows never drawn count
 * as tall as the first one measured. When a drawn row above the one at the top of the view turns out taller
 * or shorter than it was counted, the page scrolls by the difference, so what the user looks at stays put (or,
 * scrolled to the end, stays at the end).
 */
function HistoryTable(props: TableProps) {
  const { view, heights, expanded } = props;
  const body = useRef<HTMLTableSectionElement>(null);
  const [place, setPlace] = useState({ firstInView: 0, rowsInView: 20 });
  const [, setMeasured] = useState(0);
  heights.resize(view.count);
  const { from, to } = rowWindow(place.firstInView, place.rowsInView, view.count);
  const loaded = usePagedRows(
    view.count,
    view.rows,
    from,
    to,
    (start, count) => invoke("invoice.historyRows", { from: start, count }),
    "invoice.historyRows",
    view.from,
  );
  props.onDrawn(from, to);

  // What the layout effect and the scroll listener share: the rows drawn and the row the view's top was on.
  const drawnNow = useRef({ from, to, firstInView: place.firstInView });
  drawnNow.current = { from, to, firstInView: place.firstInView };
  const follow = useRef(() => {});
  // Whether the view showed the end of the page when the rows drawn were picked.
  const atEnd = useRef(false);

  const measure = () => {
    const tbody = body.current;
    if (tbody === null) return;
    const units = [...tbody.querySelectorAll<HTMLTableRowElement>("tr[data-index]")];
    if (units.length === 0) return;
    const { firstInView } = drawnNow.current;
    // A row's height runs from its top to the next one's, so the borders between rows are counted once.
    const last = tbody.querySelector(".ih-spacer-after") ?? tbody.lastElementChild!;
    const lastEnd = last.classList.contains("ih-spacer-after")
      ? last.getBoundingClientRect().top
      : last.getBoundingClientRect().bottom;
    let shift = 0;
    let changed = false;
    units.forEach((unit, position) => {
      const index = Number(unit.dataset.index);
      const top = unit.getBoundingClientRect().top;
      const end = position + 1 < units.length ? units[position + 1].getBoundingClientRect().top : lastEnd;
      if (unit.classList.contains("ih-pending")) return;
      const change = heights.measure(index, end - top);
      if (change === 0) return;
      changed = true;
      if (index < firstInView) shift += change;
    });
    // A view scrolled to the end stays there, whatever the rows drawn turned out to be: the web view can leave
    // it short of the end when rows it was showing are replaced. Any other view keeps its top row where it was.
    const scroller = scrollingAncestor(tbody);
    const end = scroller.scrollHeight - scroller.clientHeight;
    if (atEnd.current) {
      if (scroller.scrollTop < end) scroller.scrollTop = end;
    } else if (shift !== 0) {
      scroller.scrollTop += shift;
    }
    if (changed) {
      setMeasured((count) => count + 1);
      follow.current();
    }
  };

  useLayoutEffect(measure);

  // The page's scrolling picks the rows drawn; any change in the drawn rows' sizes (details that came, a
  // narrower window) is measured again.
  useEffect(() => {
    const tbody = body.current!;
    const scroller = scrollingAncestor(tbody);
    follow.current = () => {
      const { top, bottom } = viewOf(scroller);
      const rowsTop = tbody.getBoundingClientRect().top;
      const firstInView = heights.indexAt(top - rowsTop);
      const lastInView = heights.indexAt(bottom - rowsTop);
      const rowsInView = lastInView - firstInView + 1;
      atEnd.current = scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1;
      setPlace((place) =>
        place.firstInView === firstInView && place.rowsInView === rowsInView ? place : { firstInView, rowsInView },
      );
    };
    follow.current();
    const onScroll = () => follow.current();
    const events = scrollEvents(scroller);
    events.addEventListener("scroll", onScroll, { passive: true });
    addEventListener("resize", onScroll);
    const resized = new ResizeObserver(() => measure());
    resized.observe(tbody);
    return () => {
      events.removeEventListener("scroll", onScroll);
      removeEventListener("resize", onScroll);
      resized.disconnect();
    };
  }, []);

  const rows = [];
  for (let index = from; index < to; index++) {
    const row = loaded[index];
    if (row === undefined) {
      rows.push(<PendingRow key={`pending-${index}`} index={index} height={heights.get(index)} />);
      continue;
    }
    const open = expanded.has(row.id);
    rows.push(
      <Fragment key={row.id}>
        <InvoiceRow
          index={index}
          row={row}
          open={open}
          onToggle={() => props.onToggle(row.id)}
          onAdvance={() => props.onAdvance(row.id, index)}
        />
        {open && (
          <InvoiceDetailsRow
            id={row.id}
            index={index}
            number={row.number}
            known={props.knownDetails.get(row.id) ?? null}
            onDetails={(details) => props.knownDetails.set(row.id, details)}
            onDelete={() => props.onDeleteRequest({ id: row.id, number: row.number, index })}
          />
        )}
      </Fragment>,
    );
  }
  const windowed = from > 0 || to < view.count;
  // The frame is never shorter than its rows. While rows are swapped during a scroll-bar drag the web view can
  // lay the table out before the spacers have their new heights, and a page that is shorter for that moment
  // has its scroll position cut back; the drag then ends tens of rows short of the end.
  return (
    <div class="table-frame ih-scroll" style={{ minHeight: `${heights.offset(view.count)}px` }}>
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
        <tbody ref={body}>
          {from > 0 && <SpacerRow height={heights.offset(from)} columns={6} />}
          {rows}
          {to < view.count && (
            <SpacerRow height={heights.offset(view.count) - heights.offset(to)} columns={6} class="ih-spacer-after" />
          )}
        </tbody>
        {windowed && (
          <tfoot>
            <WidestRow
              columns={[
                { texts: [] },
                { texts: view.widest.number, class: "ih-number" },
                { texts: view.widest.project, class: "ih-project", dir: "auto" },
                { texts: view.widest.date },
                { texts: view.widest.amount, class: "ih-amount" },
                { texts: view.widest.status, badge: "ih-badge" },
              ]}
            />
          </tfoot>
        )}
      </table>
    </div>
  );
}

type RowProps = { index: number; row: HistoryRow; open: boolean; onToggle: () => void; onAdvance: () => void };

function InvoiceRow({ index, row, open, onToggle, onAdvance }: RowProps) {
  return (
    <tr class="ih-row" data-number={row.number} data-index={index}>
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
      <td class="ih-project" dir="auto" title={row.project}>
        <span>{row.project}</span>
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

/** A row whose page has not come yet: as tall as the row is counted, and empty. */
function PendingRow({ index, height }: { index: number; height: number }) {
  return (
    <tr class="ih-pending" data-index={index} aria-hidden="true">
      <td colSpan={6} style={{ height }} />
    </tr>
  );
}
