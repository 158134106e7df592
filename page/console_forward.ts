// Diagnostic lines written by the native core appear in the page's own console, and so does each CSV file
// an export wrote, whichever way it was started.
import { subscribe } from "../core/view/channel";

subscribe("console", ({ level, line }) => console[level](line));
subscribe("export.finished", (written) => console.info("export.finished", written));
