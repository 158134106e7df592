import { useLayoutEffect, useState } from "preact/hooks";

type Marks = { selected: boolean; focused: boolean };

/**
 * The grid's selection (cell keys in the order they joined it, no repeats) and its keyboard focus
 * cell. Cells subscribe by key, so a change redraws only the cells it touches, never the grid.
 */
export class CellMarks {
  private readonly order: string[] = [];
  private readonly chosen = new Set<string>();
  private focus: string | null = null;
  private readonly watchers = new Map<string, () => void>();

  get selection(): readonly string[] {
    return this.order;
  }

  get focused(): string | null {
    return this.focus;
  }

  marksOf(key: string): Marks {
    return { selected: this.chosen.has(key), focused: this.focus === key };
  }

  /** Adds a cell at the end of the selection unless it is already in it. */
  add(key: string): void {
    if (this.chosen.has(key)) return;
    this.order.push(key);
    this.chosen.add(key);
    this.notify(key);
  }

  clear(): void {
    const dropped = this.order.splice(0);
    this.chosen.clear();
    dropped.forEach((key) => this.notify(key));
  }

  /** The selection becomes this one cell. */
  restart(key: string): void {
    this.clear();
    this.add(key);
  }

  setFocus(key: string | null): void {
    const previous = this.focus;
    if (previous === key) return;
    this.focus = key;
    if (previous !== null) this.notify(previous);
    if (key !== null) this.notify(key);
  }

  watch(key: string, redraw: () => void): () => void {
    this.watchers.set(key, redraw);
    return () => {
      if (this.watchers.get(key) === redraw) this.watchers.delete(key);
    };
  }

  private notify(key: string): void {
    this.watchers.get(key)?.();
  }
}

/** The marks of one cell, redrawing only that cell when they change. */
export function useCellMarks(marks: CellMarks, key: string): Marks {
  const [, redraw] = useState(0);
  useLayoutEffect(() => marks.watch(key, () => redraw((n) => n + 1)), [marks, key]);
  return marks.marksOf(key);
}
