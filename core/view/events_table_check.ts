// Compiled by the page's type check and never bundled: `subscribe` takes only the events the table names, and
// hands each listener its own payload. Each marked line must fail to compile; one that compiles fails the check.
import { subscribe } from "./channel";

// @ts-expect-error an event the table does not name
subscribe("data.changd", () => {});
// @ts-expect-error a payload field the event does not carry
subscribe("export.finished", ({ file }) => file);
// @ts-expect-error a cause the event never gives
subscribe("data.changed", ({ cause }) => cause === "import");
subscribe("export.finished", ({ kind, path, rows }) => [kind, path, rows]);
