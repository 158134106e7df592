type Marks = { selected: boolean; focused: boolean };

/**
 * The grid's selection (cells in the order they joined it, no repeats) and its keyboard focus cell,
 * by position in the grid. Each change names the cells it touches to the listener, so that only those
 * cells are redrawn, never the grid.
 */
export class CellMarks {
  private readonly order: number[] = [];
  private readonly chosen = new Set<number>();
  private focus: number | null = null;
  private listener: (cell: number) => void = () => {};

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
    this.listener(cell);
  }

  clear(): void {
    const dropped = this.order.splice(0);
    this.chosen.clear();
    dropped.forEach((cell) => this.listener(cell));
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
    if (previous !== null) this.listener(previous);
    if (cell !== null) this.listener(cell);
  }

  /** Hears of every cell whose marks changed, one call per cell. */
  listen(listener: (cell: number) => void): void {
    this.listener = listener;
  }
}
