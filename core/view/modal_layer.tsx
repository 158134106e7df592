import type { ComponentChildren } from "preact";
import { useLayoutEffect, useRef } from "preact/hooks";

type Props = {
  /** The classes of the panel centred in the layer. */
  panelClass: string;
  /** A backdrop of another tint than the shared one. */
  layerClass?: string;
  role?: "dialog" | "alertdialog";
  label?: string;
  labelledBy?: string;
  describedBy?: string;
  /** Run by a click on the backdrop outside the panel; without it such a click does nothing. */
  onBackdropClick?: () => void;
  children: ComponentChildren;
};

// The open dialogs, the topmost last. The engine blocks the page under the topmost one but still lets
// the focus wrap onto a dialog element beneath it, so each one under the top is made inert (a dialog
// opened over another is therefore rendered beside it, never inside it).
const openLayers: HTMLDialogElement[] = [];

function pushLayer(layer: HTMLDialogElement) {
  openLayers.at(-1)?.setAttribute("inert", "");
  openLayers.push(layer);
}

function removeLayer(layer: HTMLDialogElement) {
  openLayers.splice(openLayers.indexOf(layer), 1);
  openLayers.at(-1)?.removeAttribute("inert");
}

/**
 * Every dialog of the page: a modal dialog element spread over the whole window as its backdrop, so the
 * page behind can be neither focused nor clicked while it shows. Focus moves into it when it opens (to the
 * field marked autoFocus, else its first control) and goes back where it was when it closes. Only the
 * owner ends it: Escape does nothing, and a dialog the engine closes on its own is shown again.
 */
export function ModalLayer(props: Props) {
  const layer = useRef<HTMLDialogElement>(null);

  useLayoutEffect(() => {
    const element = layer.current!;
    let owned = true;
    const keepOpen = () => {
      if (owned && !element.open) element.showModal();
    };
    element.addEventListener("close", keepOpen);
    pushLayer(element);
    element.showModal();
    return () => {
      owned = false;
      element.removeEventListener("close", keepOpen);
      removeLayer(element);
      element.close();
    };
  }, []);

  return (
    <dialog
      ref={layer}
      class={`backdrop ${props.layerClass ?? ""}`}
      role={props.role}
      aria-label={props.label}
      aria-labelledby={props.labelledBy}
      aria-describedby={props.describedBy}
      onCancel={(event) => event.preventDefault()}
      onClick={(event) => {
        if (event.target === event.currentTarget) props.onBackdropClick?.();
      }}
    >
      <div class={props.panelClass}>{props.children}</div>
    </dialog>
  );
}
