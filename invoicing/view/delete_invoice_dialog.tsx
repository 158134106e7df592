import { useLayoutEffect, useRef } from "preact/hooks";
import { WarningIcon } from "../../core/view/icons";

type Props = {
  number: string;
  onCancel: () => void;
  onDelete: () => void;
};

/**
 * Asks before an invoice record goes. A modal dialog element: the page behind it can be neither focused
 * nor clicked, and the focus goes back where it was when it closes. Only its two buttons end it; the
 * backdrop and the Escape key do nothing.
 */
export function DeleteInvoiceDialog({ number, onCancel, onDelete }: Props) {
  const dialog = useRef<HTMLDialogElement>(null);

  useLayoutEffect(() => {
    const element = dialog.current!;
    element.showModal();
    return () => element.close();
  }, []);

  return (
    <dialog
      ref={dialog}
      class="dialog-panel di-dialog"
      role="alertdialog"
      aria-labelledby="delete-invoice-title"
      aria-describedby="delete-invoice-message"
      onCancel={(event) => event.preventDefault()}
    >
      <div class="di-icon">
        <WarningIcon class="di-icon-svg" />
      </div>
      <h2 id="delete-invoice-title" class="di-title">
        Delete Invoice
      </h2>
      <p id="delete-invoice-message" class="di-message">
        Are you sure you want to delete invoice <strong>{number}</strong>? This action cannot be undone.
      </p>
      <div class="di-buttons">
        <button type="button" class="di-button di-cancel" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" class="di-button di-confirm" onClick={onDelete}>
          Delete
        </button>
      </div>
    </dialog>
  );
}
