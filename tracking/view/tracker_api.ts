// What the native tracker returns: everything the tracker page draws, computed by the core.

export type ProjectCard = { id: string; name: string; color: string | null };

/** A cell that shows an entry of the selected project. Every other cell looks like `empty`. */
export type FilledCell = { column: number; slot: number; text: string; tooltip: string };

export type WeekView = {
  title: string;
  /** The seven `Day`s, Monday first; a cell's key is its column's day, "|", its slot. */
  days: string[];
  labels: string[];
  /** The 96 time labels, 00:00 to 23:45. */
  slots: string[];
  /** The project cell of the header; `color` is a palette name, or null for no colours. */
  project: { text: string; color: string | null };
  empty: { look: "available" | "unavailable"; tooltip: string };
  filled: FilledCell[];
  /** What the edit dialog starts with and the hint under its text area. */
  dialog: { description: string; hint: string };
};

export type TrackerState = {
  selectedProject: string | null;
  projects: ProjectCard[];
  week: WeekView;
};

export type WeekStep = "prev" | "next";
