import { useEffect, useState } from "preact/hooks";

/** Rows drawn beyond each edge of the view, so a short scroll shows no blank rows. */
const margin = 10;
/** Rows asked for in one call: the core formats only these, and a scroll rarely needs two pages. */
const pageSize = 100;

/** The rows to draw, [from, to), when row `firstInView` is at the top of a view `rowsInView` rows tall. */
export function rowWindow(firstInView: number, rowsInView: number, count: number): { from: number; to: number } {
  const first = Math.min(Math.max(0, firstInView), count);
  return { from: Math.max(0, first - margin), to: Math.min(count, first + rowsInView + margin) };
}

/**
 * The rows of a long list of which only some came with its view, `firstRows` from row `firstFrom` on: whenever
 * [from, to) reaches rows not loaded yet, their pages are asked for with `ask` (each page once while it is on
 * its way). Answers with every row loaded so far by its index; a row is undefined until its page has come.
 * Another `firstRows` array (the list changed) starts afresh from it: rows loaded before are forgotten, and
 * answers still on their way for them are dropped.
 */
export function usePagedRows<Row>(
  count: number,
  firstRows: Row[],
  from: number,
  to: number,
  ask: (from: number, count: number) => Promise<Row[]>,
  what: string,
  firstFrom = 0,
): (Row | undefined)[] {
  const fresh = () => {
    const rows: (Row | undefined)[] = [];
    firstRows.forEach((row, offset) => (rows[firstFrom + offset] = row));
    return { first: firstRows, rows, asked: new Set<number>() };
  };
  const [holder] = useState(() => ({ cache: fresh() }));
  if (holder.cache.first !== firstRows) holder.cache = fresh();
  const cache = holder.cache;
  const [, setArrivals] = useState(0);

  useEffect(() => {
    for (const page of missingPages(cache.rows, from, to)) {
      if (cache.asked.has(page)) continue;
      cache.asked.add(page);
      const start = page * pageSize;
      ask(start, Math.min(pageSize, count - start)).then(
        (rows) => {
          rows.forEach((row, offset) => (cache.rows[start + offset] ??= row));
          if (holder.cache === cache) setArrivals((arrivals) => arrivals + 1);
        },
        (error: string) => {
          // Asked again when the user scrolls there again.
          cache.asked.delete(page);
          console.error(`${what} failed:`, error);
        },
      );
    }
  }, [from, to, cache]);

  return cache.rows;
}

/**
 * The heights of a list's rows when they differ: each row's own once it has been drawn and measured, `likely`
 * for the others, and the offsets of the rows from the first one's top, for spacers that stand for rows not
 * drawn and for finding the row at a scroll position.
 */
export class RowHeights {
  private heights: number[] = [];
  private measured: boolean[] = [];
  private starts: number[] | null = null;
  private anyMeasured = false;

  constructor(private likely: number) {}

  /** The list now has `count` rows; rows past the old end start at the likely height. */
  resize(count: number) {
    if (count === this.heights.length) return;
    this.heights.length = Math.min(this.heights.length, count);
    this.measured.length = this.heights.length;
    while (this.heights.length < count) {
      this.heights.push(this.likely);
      this.measured.push(false);
    }
    this.starts = null;
  }

  /** Row `index` left the list: the rows after it keep their own heights. */
  remove(index: number) {
    if (index < 0 || index >= this.heights.length) return;
    this.heights.splice(index, 1);
    this.measured.splice(index, 1);
    this.starts = null;
  }

  count(): number {
    return this.heights.length;
  }

  get(index: number): number {
    return this.heights[index];
  }

  /**
   * Row `index` measured `height` tall; answers by how much that differs from what it was taken to be. The
   * first measured row sets the likely height of those not yet drawn.
   */
  measure(index: number, height: number): number {
    if (!this.anyMeasured && height !== this.likely) {
      this.likely = height;
      for (let other = 0; other < this.heights.length; other++) {
        if (!this.measured[other]) this.heights[other] = height;
      }
      this.starts = null;
    }
    this.anyMeasured = true;
    this.measured[index] = true;
    const change = height - this.heights[index];
    if (change !== 0) {
      this.heights[index] = height;
      this.starts = null;
    }
    return change;
  }

  /** From the first row's top to row `index`'s, or to the end of the list for `index` = the row count. */
  offset(index: number): number {
    return this.prefix()[index];
  }

  /** The row at `offset` from the first row's top: 0 above it, the last row below the end. */
  indexAt(offset: number): number {
    const starts = this.prefix();
    let low = 0;
    let high = this.heights.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (starts[middle] <= offset) low = middle;
      else high = middle - 1;
    }
    return Math.max(0, low);
  }

  private prefix(): number[] {
    if (this.starts === null) {
      const starts = [0];
      for (const height of this.heights) starts.push(starts[starts.length - 1] + height);
      this.starts = starts;
    }
    return this.starts;
  }
}

/**
 * The nearest element around `element` that scrolls it up and down. One that scrolls sideways only (a table's
 * own frame) also computes to a scrolling overflow-y, but holds its whole height.
 */
export function scrollingAncestor(element: HTMLElement): HTMLElement {
  for (let at = element.parentElement; at !== null; at = at.parentElement) {
    if (at === document.documentElement) break;
    if (/(auto|scroll)/.test(getComputedStyle(at).overflowY) && at.scrollHeight > at.clientHeight) return at;
  }
  return document.documentElement;
}

/** The part of the page that `scroller` shows, in the window's coordinates. */
export function viewOf(scroller: HTMLElement): { top: number; bottom: number } {
  if (scroller === document.documentElement) return { top: 0, bottom: scroller.clientHeight };
  const top = scroller.getBoundingClientRect().top;
  return { top, bottom: top + scroller.clientHeight };
}

/** Where the scrolling of `scroller` is heard: the window hears the page's own. */
export function scrollEvents(scroller: HTMLElement): EventTarget {
  return scroller === document.documentElement ? window : scroller;
}

/** The pages holding a row in [from, to) that is not loaded yet. */
function missingPages<Row>(rows: (Row | undefined)[], from: number, to: number): Set<number> {
  const pages = new Set<number>();
  for (let index = from; index < to; index++) {
    if (rows[index] === undefined) pages.add(Math.floor(index / pageSize));
  }
  return pages;
}
