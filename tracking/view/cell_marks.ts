import { useLayoutEffect, useState } from "preact/hooks";

type Marks = { selected: boolean; focused: boolean };

/**
 * The grid's selection (cells in the order they joined it, no repeats) and its keyboard focus cell,
 * by position in the grid. Cells subscribe by position, so a change redraws only the cells it
 * touches, never the grid, and the subscriptions outlive a change of week.
 */
export class CellMarks {
  private readonly order: number[] = [];
  private readonly chosen = new Set<number>();
  private focus: number | null = null;
  private readonly watchers = new Map<number, () => void>();

  get selection(): readonly number[] {
    return this.order;
  }

  get focused(): number | null {
    return this.focus;
  }

  marksOf(cell: number): Marks {
    return { selected: this.chosen.has(cell), focused: this.focus === cell };
  }

  /** Adds a cell at the end of the selection unless it is already in it. */
  add(cell: number): void {
    if (this.chosen.has(cell)) return;
    this.order.push(cell);
    this.chosen.add(cell);
    this.notify(cell);
  }

  clear(): void {
    const dropped = this.order.splice(0);
    this.chosen.clear();
    dropped.forEach((cell) => this.notify(cell));
  }

  /** The selection becomes this one cell. */
  restart(cell: number): void {
    this.clear();
    this.add(cell);
  }

  setFocus(cell: number | null): void {
    const previous = this.focus;
    if (previous === cell) return;
    this.focus = cell;
    if (previous !== null) this.notify(previous);
    if (cell !== null) this.notify(cell);
  }

  watch(cell: number, redraw: () => void): () => void {
    this.watchers.set(cell, redraw);
    return () => {
      if (this.watchers.get(cell) === redraw) this.watchers.delete(cell);
    };
  }

  private notify(cell: number): void {
    this.watchers.get(cell)?.();
  }
}

/** The marks of one cell, redrawing only that cell when they change. */
export function useCellMarks(marks: CellMarks, cell: number): Marks {
  const [, redraw] = useState(0);
  useLayoutEffect(() => marks.watch(cell, () => redraw((n) => n + 1)), [marks, cell]);
  return marks.marksOf(cell);
}
