// The native message box and confirmation. Importing this module (`page/main.tsx` does, so it happens at every
// page load) replaces window.alert with the message box, which returns at once, and window.confirm with
// the confirmation, which returns a Promise<boolean> that callers must await.
import { invoke } from "./channel";

/** Shows the message box and returns at once. */
export function message(text: string): void {
  invoke("dialog.message", { text }).catch((error: string) => console.error("Failed to show message box:", error));
}

/** True when the user pressed OK, false for Cancel. */
export function confirm(text: string): Promise<boolean> {
  return invoke("dialog.confirm", { text });
}

// Like the standard functions, any value is shown as text, and no value as nothing.
const shown = (value: unknown) => (value === undefined ? "" : String(value));

window.alert = (value?: unknown) => message(shown(value));
(window as unknown as { confirm: (value?: unknown) => Promise<boolean> }).confirm = (value?: unknown) =>
  confirm(shown(value));
