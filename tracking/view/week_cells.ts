import type { CellMarks } from "./cell_marks";
import type { FilledCell, WeekView } from "./tracker_api";

type Look = { className: string; title: string; text: string; selected: boolean };

/**
 * The look of the grid's cells, written straight into the fixed set of cell elements. A cell element
 * lives as long as the grid and keeps its place; a new week or a new mark rewrites only the cells whose
 * look changes and, in those, only the attributes and text that differ. Everything else about a cell
 * (its id, role and labels) is drawn once with the grid.
 */
export class WeekCells {
  private cells: HTMLElement[] = [];
  private shown: (Look | undefined)[] = [];
  private filled = new Map<number, FilledCell>();
  private empty: WeekView["empty"] | null = null;

  constructor(
    private readonly marks: CellMarks,
    private readonly positionOf: (column: number, slot: number) => number,
  ) {
    marks.listen((cell) => this.draw(cell));
  }

  /** Takes over the grid's cell elements, each found by its `data-cell` position; all are drawn anew. */
  attach(grid: HTMLElement): void {
    this.cells = [];
    this.shown = [];
    for (const cell of grid.querySelectorAll<HTMLElement>("[data-cell]")) this.cells[Number(cell.dataset.cell)] = cell;
    this.empty = null;
  }

  show(week: WeekView): void {
    const before = this.filled;
    this.filled = new Map(week.filled.map((cell) => [this.positionOf(cell.column, cell.slot), cell]));
    const was = this.empty;
    const emptyChanged = was === null || was.look !== week.empty.look || was.tooltip !== week.empty.tooltip;
    this.empty = week.empty;
    if (emptyChanged) {
      this.cells.forEach((_, position) => this.draw(position));
      return;
    }
    // A cell that shows no entry in either week looks the same in both.
    for (const position of before.keys()) this.draw(position);
    for (const position of this.filled.keys()) this.draw(position);
  }

  private draw(position: number): void {
    const cell = this.cells[position];
    if (cell === undefined || this.empty === null) return;
    const { selected, focused } = this.marks.marksOf(position);
    const entry = this.filled.get(position);
    const look: Look = {
      className: `wc-cell is-${selected ? "selected" : entry ? "filled" : this.empty.look}${focused ? " is-focused" : ""}`,
      title: selected ? "Selected" : (entry?.tooltip ?? this.empty.tooltip),
      text: selected ? "" : (entry?.text ?? ""),
      selected,
    };
    const was = this.shown[position];
    if (was?.className !== look.className) cell.className = look.className;
    if (was?.title !== look.title) cell.title = look.title;
    if (was?.text !== look.text) cell.textContent = look.text;
    if (was?.selected !== look.selected) cell.setAttribute("aria-selected", String(selected));
    this.shown[position] = look;
  }
}
