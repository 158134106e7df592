// Diagnostic lines written by the native core appear in the page's own console.
import { onEvent } from "../core/view/channel";

onEvent("console", ({ level, line }) => console[level](line));
