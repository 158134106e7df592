// Diagnostic lines written by the native core appear in the page's own console.
import { onEvent } from "../core/view/channel";

type ConsoleLine = { level: "log" | "warn" | "error"; line: string };

onEvent<ConsoleLine>("console", ({ level, line }) => console[level](line));
