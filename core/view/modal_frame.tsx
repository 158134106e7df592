import type { ComponentChildren } from "preact";
import { CloseIcon } from "./icons";
import { ModalLayer } from "./modal_layer";

export type ModalSize = "sm" | "md" | "lg" | "xl" | "full";

type Props = {
  isOpen: boolean;
  /** Run by the close button and by a click on the backdrop outside the panel. */
  onClose: () => void;
  title?: string;
  children: ComponentChildren;
  size?: ModalSize;
};

/** A window with a title bar and a body that scrolls when its content is taller. */
export function ModalFrame({ isOpen, onClose, title, children, size = "lg" }: Props) {
  if (!isOpen) return null;
  return (
    <ModalLayer panelClass={`modal-frame modal-${size}`} label={title} onBackdropClick={onClose}>
      <div class="modal-title-bar">
        {title !== undefined && <h2 class="modal-title">{title}</h2>}
        <button type="button" class="modal-close" title="Close" aria-label="Close" onClick={onClose}>
          <CloseIcon class="modal-close-icon" />
        </button>
      </div>
      <div class="modal-body">{children}</div>
    </ModalLayer>
  );
}
