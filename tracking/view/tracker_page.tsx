import { useCallback, useEffect, useState } from "preact/hooks";
import { type CallAhead, invoke, type ParamsArgument } from "../../core/view/channel";
import { keepUnchangedCards } from "./kept_cards";
import { ProjectPanel } from "./project_panel";
import type { BillingField, EInvoiceField, SettingsField, TrackerState, WeekStep } from "./tracker_api";
import type { StateMethod } from "./tracker_methods";
import { WeekCalendar } from "./week_calendar";
import { WeeklySummary } from "./weekly_summary";

/**
 * The "timeTracker" tab: project panel, week calendar and weekly summary over the native tracker.
 * `opening` is this showing's "tracker.open", when it was sent before the tab was drawn.
 */
export function TimeTrackerPage(props: { opening?: CallAhead<TrackerState> }) {
  const [opening] = useState(props.opening);
  const [state, setState] = useState<TrackerState | null>(opening?.value ?? null);

  // Resolves to nothing, or to the text of a refusal, which the view that asked shows beside its field.
  const call = useCallback(
    <M extends StateMethod>(method: M, ...params: ParamsArgument<M>): Promise<string | null> =>
      invoke(method, ...params).then(
        (next) => {
          // Unchanged cards stay the objects shown, so the panel and the summary are not drawn again for them.
          setState((shown) =>
            shown === null ? next : { ...next, projects: keepUnchangedCards(shown.projects, next.projects) },
          );
          return null;
        },
        (error: string) => {
          console.error(`${method} failed:`, error);
          return error;
        },
      ),
    [],
  );

  // Every showing starts afresh: the current week, the stored selection, a new invoice snapshot.
  // A showing asked for ahead takes that answer, even when it came after the first render but before this
  // effect: the state it was drawn with is then the same object, and setting it again draws nothing.
  useEffect(() => {
    if (!opening) {
      void call("tracker.open");
      return;
    }
    opening.answer.then(setState, (error: string) => console.error("tracker.open failed:", error));
  }, [call, opening]);

  const onProjectSelect = useCallback((id: string | null) => call("tracker.selectProject", { projectId: id }), [call]);
  const onWeekNavigate = useCallback((step: WeekStep) => call("tracker.navigateWeek", { direction: step }), [call]);
  const onGoToCurrentWeek = useCallback(() => call("tracker.currentWeek"), [call]);
  const onSaveCells = useCallback(
    (cells: string[], description: string) => call("tracker.saveCells", { cells, description }),
    [call],
  );
  const onDeleteCells = useCallback((cells: string[]) => call("tracker.deleteCells", { cells }), [call]);
  const onProjectAdd = useCallback(
    (name: string) =>
      invoke("tracker.addProject", { name }).then(
        ({ added, projects, totalHours }) => {
          // The week and the selection stay the same objects, so the calendar is not drawn again.
          setState((shown) => shown && { ...shown, projects: keepUnchangedCards(shown.projects, projects), totalHours });
          return added;
        },
        (error: string) => {
          console.error("tracker.addProject failed:", error);
          return error;
        },
      ),
    [],
  );
  const onProjectColor = useCallback(
    (id: string, color: string) => call("tracker.updateProject", { id, fields: { color } }),
    [call],
  );
  const onSettingEdit = useCallback(
    (id: string, field: SettingsField | BillingField | EInvoiceField, text: string) => call("tracker.editProjectSetting", { id, field, text }),
    [call],
  );
  const onProjectRename = useCallback(
    (id: string, name: string) => call("tracker.renameProject", { id, name }),
    [call],
  );
  const onProjectDelete = useCallback((id: string) => call("tracker.deleteProject", { id }), [call]);

  if (state === null) return <div class="tracker-page" />;
  return (
    <div class="tracker-page">
      <ProjectPanel
        projects={state.projects}
        selectedProject={state.selectedProject}
        onProjectSelect={onProjectSelect}
        onProjectAdd={onProjectAdd}
        onProjectColor={onProjectColor}
        onSettingEdit={onSettingEdit}
        onProjectRename={onProjectRename}
        onProjectDelete={onProjectDelete}
      />
      <WeekCalendar
        week={state.week}
        selectedProject={state.selectedProject}
        onWeekNavigate={onWeekNavigate}
        onGoToCurrentWeek={onGoToCurrentWeek}
        onSaveCells={onSaveCells}
        onDeleteCells={onDeleteCells}
      />
      <WeeklySummary projects={state.projects} totalHours={state.totalHours} />
    </div>
  );
}
