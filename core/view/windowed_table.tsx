/** The rows a windowed table adds around the rows it draws (styled in frame.css). */

/** Stands for rows not drawn. */
export function SpacerRow({ height, columns, class: extra }: { height: number; columns: number; class?: string }) {
  return (
    <tr class={extra ? `windowed-spacer ${extra}` : "windowed-spacer"} aria-hidden="true">
      <td colSpan={columns} style={{ height }} />
    </tr>
  );
}

/** A column of the widest row: its cell's class and direction, and the texts that could be its widest. */
export type WidestColumn = { texts: string[]; class?: string; dir?: "auto"; badge?: string };

/** Of no height and unseen: gives each column the width of its widest text among all rows. */
export function WidestRow({ columns }: { columns: WidestColumn[] }) {
  return (
    <tr class="windowed-sizer" aria-hidden="true">
      {columns.map((column, index) => (
        <td key={index} class={column.class} dir={column.dir}>
          {column.texts.map((text, line) => (
            <div key={line}>{column.badge ? <span class={column.badge}>{text}</span> : text}</div>
          ))}
        </td>
      ))}
    </tr>
  );
}
