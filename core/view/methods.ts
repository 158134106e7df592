// The page's calls into the core, written once: each method's name with its params and its reply, and each
// event's name with its payload. `invoke` and `subscribe` (channel.ts) are typed from these tables, so an unknown
// method or event, or a wrong params or payload shape, fails the type check where the call is written.
//
// The tracker's and the invoice manager's methods join `Methods` by declaration merging, from
// tracking/view/tracker_methods.ts and invoicing/view/invoice_methods.ts: this folder may import neither. A
// layer's own events would join `Events` the same way.
// The core's method tests keep a real reply of each method, and the page's type check compiles each one as a
// `Reply<method>`, so a reply field renamed on one side only fails there.

/** An object with no members: a call that takes no params, or a reply that only says the call is done. */
export type Empty = Record<string, never>;

/** Rows [from, from + count) of a list the page shows a window of. */
export type RowRange = { from: number; count: number };

/** A file chooser's filter: its label and the extensions it shows, without dots. */
export type FileFilter = { name: string; extensions: string[] };

/** Whether a call that asked where to save, and wrote there, went through; the user has been told in a message box. */
export type ExportOutcome = { outcome: "exported" | "cancelled" | "failed" };

export interface Methods {
  /** The shell's own: what the program is. */
  "app.info": { params: Empty; reply: { productName: string; version: string } };

  // Native dialogs. A chooser answers the chosen path, or null when cancelled.
  "dialog.open": { params: { title?: string | null; filters?: FileFilter[] | null }; reply: string | null };
  "dialog.save": {
    params: { title?: string | null; proposedName?: string | null; filters?: FileFilter[] | null };
    reply: string | null;
  };
  /** Answers at once, while the box is still shown. */
  "dialog.message": { params: { text: string }; reply: null };
  /** True for OK, false for Cancel. */
  "dialog.confirm": { params: { text: string }; reply: boolean };
  "dialog.ask": { params: { text: string }; reply: boolean };

  // Files inside the allowed folders; another path fails with "forbidden path: ...". Bytes travel as Base64 text.
  "fs.readFile": { params: { path: string }; reply: string };
  "fs.readTextFile": { params: { path: string }; reply: string };
  "fs.writeFile": { params: { path: string; data: string }; reply: null };
  "fs.writeTextFile": { params: { path: string; text: string }; reply: null };
  /** Creates an empty file. */
  "fs.create": { params: { path: string }; reply: null };
  "fs.exists": { params: { path: string }; reply: boolean };

  // The application frame.
  /** Reads both lists; the page calls it each time it starts. */
  "app.load": { params: Empty; reply: Empty };
  /** Then both lists are written back. */
  "app.firstDisplayed": { params: Empty; reply: { disclaimerOpen: boolean } };
  /** "Agree"; the page closes the dialog whatever happened. */
  "app.acceptDisclaimer": { params: Empty; reply: Empty };
  /** A restore replaced the store: both lists are read again and written back. */
  "app.dataRestored": { params: Empty; reply: Empty };

  // The settings dialog.
  /** The remembered backup path. */
  "backup.savedPath": { params: Empty; reply: { path: string | null } };
  /** Forgets the path and tells the user that the next save asks for one. */
  "backup.changeLocation": { params: Empty; reply: Empty };
  /** A failure, or where the safety copy of the data before the restore is, has been shown in a message box. */
  "backup.restore": { params: Empty; reply: { outcome: "restored" | "cancelled" | "failed" } };
  /** The snapshot folder and its newest daily snapshot, a "YYYY-MM-DD" day. */
  "snapshots.info": { params: Empty; reply: { folder: string; newest: string | null } };
  /** A failure has been shown in a message box. */
  "snapshots.openFolder": { params: Empty; reply: { opened: boolean } };
  "export.timeEntries": { params: Empty; reply: ExportOutcome };
  "export.invoices": { params: Empty; reply: ExportOutcome };
}

export type Method = keyof Methods;
export type Params<M extends Method> = Methods[M]["params"];
export type Reply<M extends Method> = Methods[M]["reply"];

/** A diagnostic line of the core, for the page's own console. */
export type ConsoleLine = { level: "log" | "warn" | "error"; line: string };

export interface Events {
  console: ConsoleLine;
  /** The store was replaced outside the views (a restore): the lists are to be loaded again and every view read anew. */
  "data.changed": { cause: "restore" };
  /** A CSV file was written, from the File menu or the settings dialog; the user has been told in a message box. */
  "export.finished": { kind: "timeEntries" | "invoices"; path: string; rows: number };
}
