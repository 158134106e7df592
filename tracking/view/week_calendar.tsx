import { memo } from "preact/compat";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import type { JSX, RefObject } from "preact";
import { CellMarks } from "./cell_marks";
import { TimeEntryEditDialog } from "./time_entry_edit_dialog";
import type { WeekStep, WeekView } from "./tracker_api";
import { WeekCells } from "./week_cells";

const headerOffset = 80;
const scrollTargetSlot = 32;
const scrollMargin = 8;
const slotsPerDay = 96;
const daysPerWeek = 7;

type Props = {
  week: WeekView;
  selectedProject: string | null;
  onWeekNavigate: (step: WeekStep) => void;
  onGoToCurrentWeek: () => void;
  /** Resolves to nothing, or to the text refusing the description: the dialog then stays open to show it. */
  onSaveCells: (cells: string[], description: string) => Promise<string | null>;
  onDeleteCells: (cells: string[]) => void;
};

// Cells are named by their position in the grid, column by column, so that nothing about a cell
// that shows no entry changes from one week to the next.
const positionOf = (column: number, slot: number) => column * slotsPerDay + slot;
const workdayStart = positionOf(0, scrollTargetSlot);

/** The cell key the core reads: the column's Day, "|", the slot. */
const cellKeyAt = (days: string[], position: number) =>
  `${days[Math.floor(position / slotsPerDay)]}|${position % slotsPerDay}`;

/** Ids that name a cell for assistive technology by its column head, its row head and its own text. */
const cellId = (position: number) => `wc-cell-${position}`;
const dayLabelId = (column: number) => `wc-day-${column}`;
const timeLabelId = (slot: number) => `wc-time-${slot}`;

function cellUnder(target: EventTarget | null): number | null {
  const cell = target instanceof Element ? target.closest<HTMLElement>("[data-cell]") : null;
  return cell ? Number(cell.dataset.cell) : null;
}

/**
 * One week of quarter-hour cells of the selected project, marked with one drag. Drawn again only when its
 * week, selection or handlers change, not for every change of the page around it (a new project card).
 */
export const WeekCalendar = memo(function WeekCalendar(props: Props) {
  const { selectedProject } = props;
  // Cells are picked in one week and saved in it: from the press that starts a drag (or the Enter that
  // opens the dialog) until the dialog ends, a week that arrives meanwhile waits, so the cells shown,
  // counted and saved stay the ones picked.
  const [heldWeek, setHeldWeek] = useState<WeekView | null>(null);
  const week = heldWeek ?? props.week;
  const marks = useMemo(() => new CellMarks(), []);
  const cells = useMemo(() => new WeekCells(marks, positionOf), [marks]);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [description, setDescription] = useState("");
  const [saveRefusal, setSaveRefusal] = useState<string | null>(null);
  const anchor = useRef<number | null>(null);
  const header = useRef<HTMLDivElement>(null);
  const workdayRow = useRef<HTMLDivElement>(null);
  const grid = useRef<HTMLDivElement>(null);
  // Window listeners and the stable grid handlers read the latest inputs through this.
  const latest = useRef({ ...props, week });
  latest.current = { ...props, week };

  const openDialog = useCallback(() => {
    setHeldWeek(latest.current.week);
    setDescription(latest.current.week.dialog.description);
    setDialogOpen(true);
  }, []);

  const endDrag = useCallback(() => {
    if (anchor.current === null) return;
    anchor.current = null;
    if (latest.current.selectedProject !== null && marks.selection.length > 0) openDialog();
    else setHeldWeek(null);
  }, [marks, openDialog]);

  useEffect(() => {
    // A release the window never saw (outside it) shows as the next press or a move with no
    // button held: end the drag there as if released, and let that press do nothing else.
    const onPress = (event: MouseEvent) => {
      if (anchor.current === null) return;
      event.preventDefault();
      event.stopPropagation();
      endDrag();
    };
    const onMove = (event: MouseEvent) => {
      if (event.buttons === 0) endDrag();
    };
    window.addEventListener("mouseup", endDrag);
    window.addEventListener("mousedown", onPress, true);
    window.addEventListener("mousemove", onMove);
    return () => {
      window.removeEventListener("mouseup", endDrag);
      window.removeEventListener("mousedown", onPress, true);
      window.removeEventListener("mousemove", onMove);
    };
  }, [endDrag]);

  const onPress = useCallback(
    (event: MouseEvent) => {
      const key = cellUnder(event.target);
      if (key === null || latest.current.selectedProject === null) return;
      event.preventDefault();
      event.stopPropagation();
      anchor.current = key;
      setHeldWeek(latest.current.week);
      marks.restart(key);
    },
    [marks],
  );

  const onEnter = useCallback(
    (event: MouseEvent) => {
      if (anchor.current === null) return;
      const key = cellUnder(event.target);
      if (key !== null) marks.add(key);
    },
    [marks],
  );

  // The grid keeps the keyboard focus itself; screen readers follow the focus cell through this.
  const focusCell = useCallback(
    (cell: number | null) => {
      marks.setFocus(cell);
      if (cell === null) grid.current?.removeAttribute("aria-activedescendant");
      else grid.current?.setAttribute("aria-activedescendant", cellId(cell));
    },
    [marks],
  );

  const onKey = useCallback(
    (event: KeyboardEvent) => {
      const project = latest.current.selectedProject;
      const focus = marks.focused ?? workdayStart;
      const step = arrowSteps[event.key];
      if (step) {
        event.preventDefault();
        const next = moveFocus(focus, step);
        if (event.shiftKey && project !== null) {
          marks.add(focus);
          marks.add(next);
        }
        focusCell(next);
        document.querySelector(`[data-cell="${next}"]`)?.scrollIntoView({ block: "nearest" });
      } else if (event.key === "Enter" && project !== null) {
        event.preventDefault();
        if (marks.selection.length === 0) marks.add(focus);
        openDialog();
      } else if (event.key === "Escape") {
        marks.clear();
      }
    },
    [marks, openDialog, focusCell],
  );

  const onGridFocus = useCallback(() => {
    if (marks.focused === null) focusCell(workdayStart);
  }, [marks, focusCell]);

  // The grid's elements are drawn once; a week only rewrites the cells that look different in it.
  const slots = useStableList(week.slots);
  useLayoutEffect(() => {
    if (grid.current) cells.attach(grid.current);
  }, [cells, slots]);
  useLayoutEffect(() => cells.show(week), [cells, slots, week]);

  // A selection belongs to the week and project it was made in.
  useEffect(() => {
    marks.clear();
    focusCell(null);
  }, [marks, focusCell, week.days[0], selectedProject]);

  useEffect(() => {
    if (selectedProject === null) return;
    const row = workdayRow.current;
    if (!row) return;
    const headerHeight = header.current?.offsetHeight ?? 0;
    const rowPosition = window.scrollY + row.getBoundingClientRect().top;
    const target = Math.max(0, rowPosition - headerOffset - headerHeight - scrollMargin);
    window.scrollTo({ top: target, behavior: "smooth" });
  }, [selectedProject]);

  // Each of the dialog's buttons ends it the same way: the dialog closes, its text empties, the
  // selection and the anchor go; then the button's own call, if any, gets the cells as the core reads them.
  const selectedCells = () => marks.selection.map((position) => cellKeyAt(week.days, position));
  const endDialog = (act?: (cells: string[]) => void) => () => {
    const cells = selectedCells();
    setDialogOpen(false);
    setHeldWeek(null);
    setDescription("");
    setSaveRefusal(null);
    marks.clear();
    anchor.current = null;
    act?.(cells);
  };
  // Save ends the dialog only once the core took the description.
  const save = async () => {
    const refusal = await props.onSaveCells(selectedCells(), description);
    if (refusal === null) endDialog()();
    else setSaveRefusal(refusal);
  };

  const projectColors = colorVariables(week.project.color);
  return (
    <section class="week-calendar" style={projectColors}>
      <CalendarHeader
        headerRef={header}
        week={week}
        onWeekNavigate={props.onWeekNavigate}
        onGoToCurrentWeek={props.onGoToCurrentWeek}
      />
      <CalendarGrid
        slots={slots}
        workdayRow={workdayRow}
        gridRef={grid}
        onPress={onPress}
        onEnter={onEnter}
        onKey={onKey}
        onFocus={onGridFocus}
      />
      {dialogOpen && (
        <TimeEntryEditDialog
          count={marks.selection.length}
          description={description}
          hint={week.dialog.hint}
          onDescriptionChange={setDescription}
          refusal={saveRefusal}
          onSave={() => void save()}
          onDelete={endDialog(props.onDeleteCells)}
          onCancel={endDialog()}
        />
      )}
    </section>
  );
});

type Step = { columns: number; slots: number };
const arrowSteps: Record<string, Step | undefined> = {
  ArrowUp: { columns: 0, slots: -1 },
  ArrowDown: { columns: 0, slots: 1 },
  ArrowLeft: { columns: -1, slots: 0 },
  ArrowRight: { columns: 1, slots: 0 },
};

function moveFocus(from: number, step: Step): number {
  const clamp = (value: number, size: number) => Math.min(size - 1, Math.max(0, value));
  const column = clamp(Math.floor(from / slotsPerDay) + step.columns, daysPerWeek);
  return positionOf(column, clamp((from % slotsPerDay) + step.slots, slotsPerDay));
}

/** Shades of the selected project's colour as the variables the calendar's styles use. */
function colorVariables(color: string | null): JSX.CSSProperties {
  if (color === null) return {};
  const shades = [100, 200, 500, 600, 800];
  return Object.fromEntries(shades.map((shade) => [`--project-${shade}`, `var(--${color}-${shade})`]));
}

type HeaderProps = {
  headerRef: RefObject<HTMLDivElement>;
  week: WeekView;
  onWeekNavigate: (step: WeekStep) => void;
  onGoToCurrentWeek: () => void;
};

const CalendarHeader = memo(function CalendarHeader({ headerRef, week, onWeekNavigate, onGoToCurrentWeek }: HeaderProps) {
  return (
    <div class="wc-header" ref={headerRef}>
      <div class="wc-nav">
        <button type="button" class="button-outline wc-week-button" onClick={() => onWeekNavigate("prev")}>
          <Chevron direction="left" />
          Previous Week
        </button>
        <div class="wc-title-group">
          <h2 class="wc-title">{week.title}</h2>
          <button type="button" class="wc-today" onClick={onGoToCurrentWeek}>
            Today
          </button>
        </div>
        <button type="button" class="button-outline wc-week-button" onClick={() => onWeekNavigate("next")}>
          Next Week
          <Chevron direction="right" />
        </button>
      </div>
      <div class="wc-columns">
        <div class={`wc-project-cell${week.project.color === null ? "" : " has-project"}`}>{week.project.text}</div>
        {week.labels.map((label, column) => (
          <div class="wc-day-label" key={column} id={dayLabelId(column)}>
            {label}
          </div>
        ))}
      </div>
    </div>
  );
});

function Chevron({ direction }: { direction: "left" | "right" }) {
  return (
    <svg class="wc-chevron" viewBox="0 0 20 20" aria-hidden="true">
      <path
        d={direction === "left" ? "M12.5 4.5 7 10l5.5 5.5" : "M7.5 4.5 13 10l-5.5 5.5"}
        fill="none"
        stroke="currentColor"
        stroke-width="2"
        stroke-linecap="round"
        stroke-linejoin="round"
      />
    </svg>
  );
}

/** The same array for as long as its items stay the same, so that what is drawn from it stays drawn. */
function useStableList(items: string[]): string[] {
  const kept = useRef(items);
  const same = kept.current.length === items.length && kept.current.every((item, index) => item === items[index]);
  if (!same) kept.current = items;
  return kept.current;
}

type GridProps = {
  slots: string[];
  workdayRow: RefObject<HTMLDivElement>;
  gridRef: RefObject<HTMLDivElement>;
  onPress: (event: MouseEvent) => void;
  onEnter: (event: MouseEvent) => void;
  onKey: (event: KeyboardEvent) => void;
  onFocus: () => void;
};

// Drawn once: the rows, their time labels and a fixed element per cell with what never changes about
// it. How a cell looks (class, tooltip, text, selected) belongs to WeekCells, which writes only changes.
const CalendarGrid = memo(function CalendarGrid({ slots, workdayRow, gridRef, onPress, onEnter, onKey, onFocus }: GridProps) {
  const columns = Array.from({ length: daysPerWeek }, (_, column) => column);
  return (
    <div class="wc-grid">
      <div
        ref={gridRef}
        class="wc-rows"
        tabIndex={0}
        role="grid"
        aria-label="Week calendar"
        aria-multiselectable="true"
        onMouseDown={onPress}
        onMouseOver={onEnter}
        onKeyDown={onKey}
        onFocus={onFocus}
      >
        {slots.map((label, slot) => (
          <div class="wc-row" key={slot} role="row">
            <div
              class="wc-time"
              role="rowheader"
              id={timeLabelId(slot)}
              ref={slot === scrollTargetSlot ? workdayRow : undefined}
            >
              {label}
            </div>
            {columns.map((column) => {
              const position = positionOf(column, slot);
              return (
                <div
                  key={column}
                  data-cell={position}
                  id={cellId(position)}
                  role="gridcell"
                  aria-labelledby={`${dayLabelId(column)} ${timeLabelId(slot)} ${cellId(position)}`}
                />
              );
            })}
          </div>
        ))}
      </div>
    </div>
  );
});
