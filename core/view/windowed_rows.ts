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
 * The rows of a long list of which only the first came with its view: whenever [from, to) reaches rows not
 * loaded yet, their pages are asked for with `ask` (each page once while it is on its way). Answers with
 * every row loaded so far by its index; a row is undefined until its page has come.
 */
export function usePagedRows<Row>(
  count: number,
  firstRows: Row[],
  from: number,
  to: number,
  ask: (from: number, count: number) => Promise<Row[]>,
  what: string,
): (Row | undefined)[] {
  const [cache] = useState(() => ({ rows: [...firstRows] as (Row | undefined)[], asked: new Set<number>() }));
  const [, setArrivals] = useState(0);

  useEffect(() => {
    for (const page of missingPages(cache.rows, from, to)) {
      if (cache.asked.has(page)) continue;
      cache.asked.add(page);
      const start = page * pageSize;
      ask(start, Math.min(pageSize, count - start)).then(
        (rows) => {
          rows.forEach((row, offset) => (cache.rows[start + offset] = row));
          setArrivals((arrivals) => arrivals + 1);
        },
        (error: string) => {
          // Asked again when the user scrolls there again.
          cache.asked.delete(page);
          console.error(`${what} failed:`, error);
        },
      );
    }
  }, [from, to]);

  return cache.rows;
}

/** The pages holding a row in [from, to) that is not loaded yet. */
function missingPages<Row>(rows: (Row | undefined)[], from: number, to: number): Set<number> {
  const pages = new Set<number>();
  for (let index = from; index < to; index++) {
    if (rows[index] === undefined) pages.add(Math.floor(index / pageSize));
  }
  return pages;
}
