import { useCallback, useEffect, useState } from "preact/hooks";
import { invoke } from "../../page/channel";
import { ProjectPanel } from "./project_panel";
import type { TrackerState, WeekStep } from "./tracker_api";
import { WeekCalendar } from "./week_calendar";
import { WeeklySummary } from "./weekly_summary";

/** The "timeTracker" tab: project panel, week calendar and weekly summary over the native tracker. */
export function TimeTrackerPage() {
  const [state, setState] = useState<TrackerState | null>(null);

  const call = useCallback((method: string, params: Record<string, unknown> = {}) => {
    invoke<TrackerState>(method, params).then(setState, (error: string) => console.error(`${method} failed:`, error));
  }, []);

  // Every showing starts afresh: the current week, the stored selection, a new invoice snapshot.
  useEffect(() => call("tracker.open"), [call]);

  const onProjectSelect = useCallback((id: string | null) => call("tracker.selectProject", { projectId: id }), [call]);
  const onWeekNavigate = useCallback((step: WeekStep) => call("tracker.navigateWeek", { direction: step }), [call]);
  const onGoToCurrentWeek = useCallback(() => call("tracker.currentWeek"), [call]);
  const onSaveCells = useCallback(
    (cells: string[], description: string) => call("tracker.saveCells", { cells, description }),
    [call],
  );
  const onDeleteCells = useCallback((cells: string[]) => call("tracker.deleteCells", { cells }), [call]);

  if (state === null) return <div class="tracker-page" />;
  return (
    <div class="tracker-page">
      <ProjectPanel projects={state.projects} selectedProject={state.selectedProject} onProjectSelect={onProjectSelect} />
      <WeekCalendar
        week={state.week}
        selectedProject={state.selectedProject}
        onWeekNavigate={onWeekNavigate}
        onGoToCurrentWeek={onGoToCurrentWeek}
        onSaveCells={onSaveCells}
        onDeleteCells={onDeleteCells}
      />
      <WeeklySummary />
    </div>
  );
}
