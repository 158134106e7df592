import { useEffect, useRef, useState } from "preact/hooks";
import { invoke } from "../../core/view/channel";
import { ModalFrame } from "../../core/view/modal_frame";
import { rowWindow, scrollingAncestor, usePagedRows } from "../../core/view/windowed_rows";
import { SpacerRow, WidestRow } from "../../core/view/windowed_table";
import type { ProjectSummaryView, SummaryRow } from "./tracker_api";

/** A row's height in summaries.css (its badge and padding), until a drawn row has been measured. */
const likelyRowHeight = 57;

/**
 * The rows of continuous work of one project with their invoice status, and its totals. However many rows
 * there are, only those in the window's view and a margin are in the document: rows of spacer above and
 * below them keep the table as tall as all rows would make it, and a hidden row of each column's widest
 * text keeps the columns as wide. Rows past the ones that came with the view are asked for as they come
 * into reach.
 */
export function ProjectSummary({ projectId, view }: { projectId: string; view: ProjectSummaryView }) {
  const head = useRef<HTMLTableRowElement>(null);
  const body = useRef<HTMLTableSectionElement>(null);
  const [place, setPlace] = useState({ firstInView: 0, rowsInView: 20, rowHeight: likelyRowHeight });
  const { from, to } = rowWindow(place.firstInView, place.rowsInView, view.count);
  const loaded = usePagedRows(
    view.count,
    view.rows,
    from,
    to,
    (start, count) =>
      invoke("tracker.projectSummaryRows", { id: projectId, from: start, count }).then(
        (rows) => rows ?? [],
      ),
    "tracker.projectSummaryRows",
  );

  // The body of the window scrolls the summary; where it stands picks the rows drawn.
  useEffect(() => {
    if (view.count === 0) return;
    const scroller = scrollingAncestor(body.current!);
    let rowHeight = 0;
    const follow = () => {
      const drawn = body.current!.rows;
      // From one row's top to the last one's, since a border shared with the heading makes the first row
      // a fraction taller or shorter than the others.
      if (rowHeight === 0 && drawn.length > 1) {
        const first = drawn[0].getBoundingClientRect().top;
        rowHeight = (drawn[drawn.length - 1].getBoundingClientRect().top - first) / (drawn.length - 1);
      }
      if (rowHeight === 0) return;
      const rowsTop = head.current!.getBoundingClientRect().bottom;
      const viewTop = scroller.getBoundingClientRect().top;
      const firstInView = Math.max(0, Math.floor((viewTop - rowsTop) / rowHeight));
      const rowsInView = Math.ceil(scroller.clientHeight / rowHeight) + 1;
      // Drawn again only when another row comes into view.
      setPlace((place) =>
        place.firstInView === firstInView && place.rowsInView === rowsInView && place.rowHeight === rowHeight
          ? place
          : { firstInView, rowsInView, rowHeight },
      );
    };
    follow();
    scroller.addEventListener("scroll", follow, { passive: true });
    addEventListener("resize", follow);
    return () => {
      scroller.removeEventListener("scroll", follow);
      removeEventListener("resize", follow);
    };
  }, []);

  const rows = [];
  for (let index = from; index < to; index++) {
    rows.push(<Row key={index} index={index} row={loaded[index]} height={place.rowHeight} />);
  }
  const windowed = from > 0 || to < view.count;
  return (
    <div class="project-summary">
      <div class="sum-header">
        <h3 class="sum-title" dir="auto">
          {view.title}
        </h3>
        <p class="sum-total">{view.total}</p>
      </div>
      {view.count === 0 ? (
        <p class="sum-empty">No time entries found for this project.</p>
      ) : (
        <>
          <div class="sum-table-scroll">
            <table class="sum-table" aria-rowcount={view.count + 1}>
              <thead>
                <tr ref={head} aria-rowindex={1}>
                  <th class="column-heading">Description</th>
                  <th class="column-heading">Start Date &amp; Time</th>
                  <th class="column-heading">Duration</th>
                  <th class="column-heading">Invoice Status</th>
                </tr>
                {from > 0 && <SpacerRow height={from * place.rowHeight} columns={4} />}
              </thead>
              <tbody ref={body}>{rows}</tbody>
              {windowed && (
                <tfoot>
                  {to < view.count && <SpacerRow height={(view.count - to) * place.rowHeight} columns={4} />}
                  <WidestRow
                    columns={[
                      { texts: view.widest.description, dir: "auto" },
                      { texts: view.widest.start },
                      { texts: view.widest.duration },
                      { texts: view.widest.status, badge: "sum-badge" },
                    ]}
                  />
                </tfoot>
              )}
            </table>
          </div>
          <div class="sum-foot">
            <div class="sum-foot-line">
              <span>Total Hours:</span>
              <span class="sum-figure">{view.totalHours}</span>
            </div>
            {view.charge !== null && (
              <div class="sum-foot-line sum-charge">
                <span>Total Charge:</span>
                <span class="sum-figure">{view.charge}</span>
              </div>
            )}
            {view.breakdown !== null && <p class="sum-breakdown">{view.breakdown}</p>}
          </div>
        </>
      )}
    </div>
  );
}

/** One row of the summary; of its height but empty until its page has come. */
function Row({ index, row, height }: { index: number; row: SummaryRow | undefined; height: number }) {
  if (row === undefined) {
    return (
      <tr aria-rowindex={index + 2} style={{ height }}>
        <td />
        <td />
        <td />
        <td />
      </tr>
    );
  }
  return (
    <tr aria-rowindex={index + 2}>
      <td class="sum-description" dir="auto">
        {row.description}
      </td>
      <td class="sum-muted">{row.start}</td>
      <td class="sum-muted">{row.duration}</td>
      <td>
        <span class={`sum-badge tone-${row.tone}`}>{row.status}</span>
      </td>
    </tr>
  );
}


/** The summary window of one project; nothing when the project no longer exists. */
export function ProjectSummaryWindow({ projectId, onClose }: { projectId: string; onClose: () => void }) {
  const [view, setView] = useState<ProjectSummaryView | null>(null);
  useEffect(() => {
    invoke("tracker.projectSummary", { id: projectId }).then(setView, (error: string) =>
      console.error("tracker.projectSummary failed:", error),
    );
  }, [projectId]);

  if (view === null) return null;
  return (
    <ModalFrame isOpen onClose={onClose} title={view.title} size="xl">
      <ProjectSummary projectId={projectId} view={view} />
    </ModalFrame>
  );
}
