// The palette names of project colours, in the order the settings form shows them.
export const projectColors = ["red", "blue", "green", "yellow", "purple", "pink", "indigo", "teal", "orange", "cyan"];

const shades = [100, 200, 300, 400, 500, 600, 700, 800];

/** The shades of a project's colour as `--p-<shade>` properties; none for an unknown colour, which the
 * styles draw in greys. */
export function shadesOf(color: string | null): Record<string, string> | undefined {
  if (color === null) return undefined;
  return Object.fromEntries(shades.map((shade) => [`--p-${shade}`, `var(--${color}-${shade})`]));
}
