import { useEffect, useState } from "preact/hooks";
import { invoke } from "../../page/channel";
import { ModalFrame } from "../../core/view/modal_frame";
import type { ProjectSummaryView } from "./tracker_api";

/** The rows of continuous work of one project with their invoice status, and its totals. */
export function ProjectSummary({ view }: { view: ProjectSummaryView }) {
  return (
    <div class="project-summary">
      <div class="sum-header">
        <h3 class="sum-title" dir="auto">
          {view.title}
        </h3>
        <p class="sum-total">{view.total}</p>
      </div>
      {view.rows.length === 0 ? (
        <p class="sum-empty">No time entries found for this project.</p>
      ) : (
        <>
          <div class="sum-table-scroll">
            <table class="sum-table">
              <thead>
                <tr>
                  <th class="column-heading">Description</th>
                  <th class="column-heading">Start Date &amp; Time</th>
                  <th class="column-heading">Duration</th>
                  <th class="column-heading">Invoice Status</th>
                </tr>
              </thead>
              <tbody>
                {view.rows.map((row, index) => (
                  <tr key={index}>
                    <td class="sum-description" dir="auto">
                      {row.description}
                    </td>
                    <td class="sum-muted">{row.start}</td>
                    <td class="sum-muted">{row.duration}</td>
                    <td>
                      <span class={`sum-badge tone-${row.tone}`}>{row.status}</span>
                    </td>
                  </tr>
                ))}
              </tbody>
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

/** The summary window of one project; nothing when the project no longer exists. */
export function ProjectSummaryWindow({ projectId, onClose }: { projectId: string; onClose: () => void }) {
  const [view, setView] = useState<ProjectSummaryView | null>(null);
  useEffect(() => {
    invoke<ProjectSummaryView | null>("tracker.projectSummary", { id: projectId }).then(setView, (error: string) =>
      console.error("tracker.projectSummary failed:", error),
    );
  }, [projectId]);

  if (view === null) return null;
  return (
    <ModalFrame isOpen onClose={onClose} title={view.title} size="xl">
      <ProjectSummary view={view} />
    </ModalFrame>
  );
}
