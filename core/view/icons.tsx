/** Outline icons drawn with the text colour. */
import type { ComponentChildren } from "preact";

type IconProps = { class?: string };

function OutlineIcon(props: { class?: string; width: number; round?: boolean; children: ComponentChildren }) {
  return (
    <svg
      class={props.class}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width={props.width}
      stroke-linecap={props.round ? "round" : undefined}
      stroke-linejoin="round"
      aria-hidden="true"
    >
      {props.children}
    </svg>
  );
}

export function GearIcon({ class: className }: IconProps) {
  return (
    <OutlineIcon class={className} width={1.5}>
      <path d="M19.21 9.61 L21.49 9.78 L21.49 14.22 L19.21 14.39 L18.79 15.41 L20.28 17.14 L17.14 20.28 L15.41 18.79 L14.39 19.21 L14.22 21.49 L9.78 21.49 L9.61 19.21 L8.59 18.79 L6.86 20.28 L3.72 17.14 L5.21 15.41 L4.79 14.39 L2.51 14.22 L2.51 9.78 L4.79 9.61 L5.21 8.59 L3.72 6.86 L6.86 3.72 L8.59 5.21 L9.61 4.79 L9.78 2.51 L14.22 2.51 L14.39 4.79 L15.41 5.21 L17.14 3.72 L20.28 6.86 L18.79 8.59 Z" />
      <circle cx="12" cy="12" r="3.25" />
    </OutlineIcon>
  );
}

export function CloseIcon({ class: className }: IconProps) {
  return (
    <OutlineIcon class={className} width={2} round>
      <path d="M6 6 L18 18 M18 6 L6 18" />
    </OutlineIcon>
  );
}

/** A page with three bars of rising height. */
export function SummaryIcon({ class: className }: IconProps) {
  return (
    <OutlineIcon class={className} width={1.5} round>
      <path d="M6 2.75 H14.5 L19.25 7.5 V21.25 H6 Z M14.5 2.75 V7.5 H19.25" />
      <path d="M9.5 18 V15.5 M12.5 18 V12.5 M15.5 18 V9.75" />
    </OutlineIcon>
  );
}

/** A tray with an arrow pointing up. */
export function UploadIcon({ class: className }: IconProps) {
  return (
    <OutlineIcon class={className} width={2} round>
      <path d="M4 16 V19 A1 1 0 0 0 5 20 H19 A1 1 0 0 0 20 19 V16 M12 15 V4 M7.5 8.5 L12 4 L16.5 8.5" />
    </OutlineIcon>
  );
}

/** A tray with an arrow pointing down into it. */
export function DownloadIcon({ class: className }: IconProps) {
  return (
    <OutlineIcon class={className} width={2} round>
      <path d="M4 16 V19 A1 1 0 0 0 5 20 H19 A1 1 0 0 0 20 19 V16 M12 4 V15 M7.5 10.5 L12 15 L16.5 10.5" />
    </OutlineIcon>
  );
}

export function FolderIcon({ class: className }: IconProps) {
  return (
    <OutlineIcon class={className} width={2}>
      <path d="M3 6.5 A1.5 1.5 0 0 1 4.5 5 H9.5 L11.5 7 H19.5 A1.5 1.5 0 0 1 21 8.5 V17.5 A1.5 1.5 0 0 1 19.5 19 H4.5 A1.5 1.5 0 0 1 3 17.5 Z" />
    </OutlineIcon>
  );
}

/** Points right; turned a quarter by its button while a row is open. */
export function ArrowRightIcon({ class: className }: IconProps) {
  return (
    <OutlineIcon class={className} width={2} round>
      <path d="M9 5 L16 12 L9 19" />
    </OutlineIcon>
  );
}

/** A waste bin with a lid. */
export function TrashIcon({ class: className }: IconProps) {
  return (
    <OutlineIcon class={className} width={2} round>
      <path d="M4 7 H20 M9 7 V4.5 A1.5 1.5 0 0 1 10.5 3 H13.5 A1.5 1.5 0 0 1 15 4.5 V7" />
      <path d="M6 7 L6.9 19.1 A2 2 0 0 0 8.9 21 H15.1 A2 2 0 0 0 17.1 19.1 L18 7 M10 11 V17 M14 11 V17" />
    </OutlineIcon>
  );
}

/** A triangle with an exclamation mark. */
export function WarningIcon({ class: className }: IconProps) {
  return (
    <OutlineIcon class={className} width={2} round>
      <path d="M10.27 4 L2.3 17.8 A2 2 0 0 0 4.03 20.8 H19.97 A2 2 0 0 0 21.7 17.8 L13.73 4 A2 2 0 0 0 10.27 4 Z" />
      <path d="M12 9.5 V13.5 M12 17 H12.01" />
    </OutlineIcon>
  );
}
