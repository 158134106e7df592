import { WarningIcon } from "../../core/view/icons";
import { ModalLayer } from "../../core/view/modal_layer";

type Props = {
  number: string;
  onCancel: () => void;
  onDelete: () => void;
};

/** Asks before an invoice record goes. Only its two buttons end it. */
export function DeleteInvoiceDialog({ number, onCancel, onDelete }: Props) {
  return (
    <ModalLayer
      panelClass="dialog-panel di-dialog"
      layerClass="di-backdrop"
      role="alertdialog"
      labelledBy="delete-invoice-title"
      describedBy="delete-invoice-message"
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
    </ModalLayer>
  );
}
