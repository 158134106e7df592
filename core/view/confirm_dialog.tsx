import { ModalLayer } from "./modal_layer";

type Props = {
  isOpen: boolean;
  title: string;
  /** Line breaks and blank lines show; other runs of white space collapse. */
  message: string;
  confirmText?: string;
  cancelText?: string;
  onConfirm: () => void;
  onCancel: () => void;
  /** A red confirming button instead of a blue one. */
  isDestructive?: boolean;
};

/** A yes/no question. Its owner closes it; the backdrop and the Escape key do nothing. */
export function ConfirmDialog({
  isOpen,
  title,
  message,
  confirmText = "Confirm",
  cancelText = "Cancel",
  onConfirm,
  onCancel,
  isDestructive = false,
}: Props) {
  if (!isOpen) return null;
  return (
    <ModalLayer
      panelClass="dialog-panel confirm-dialog"
      role="alertdialog"
      labelledBy="confirm-title"
      describedBy="confirm-message"
    >
      <h2 id="confirm-title" class="confirm-title">
        {title}
      </h2>
      <p id="confirm-message" class="confirm-message">
        {message}
      </p>
      <div class="confirm-buttons">
        <button type="button" class="button-secondary" onClick={onCancel}>
          {cancelText}
        </button>
        <button type="button" class={isDestructive ? "button-danger" : "button-primary"} onClick={onConfirm}>
          {confirmText}
        </button>
      </div>
    </ModalLayer>
  );
}
