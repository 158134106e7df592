import { ModalLayer } from "../../core/view/modal_layer";

type Props = {
  name: string;
  onCancel: () => void;
  onDelete: () => void;
};

/** Asks before a project and its time entries go. The backdrop does nothing. */
export function DeleteProjectDialog({ name, onCancel, onDelete }: Props) {
  return (
    <ModalLayer
      panelClass="dialog-panel delete-project-dialog"
      role="alertdialog"
      labelledBy="delete-project-title"
      describedBy="delete-project-message"
    >
      <h2 id="delete-project-title" class="dp-title">
        Delete Project
      </h2>
      <p id="delete-project-message" class="dp-message">
        Are you sure you want to delete "<strong dir="auto">{name}</strong>"? This action cannot be undone and will
        remove all associated time entries.
      </p>
      <div class="dp-buttons">
        <button type="button" class="pp-button pp-grey" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" class="pp-button pp-red" onClick={onDelete}>
          Delete
        </button>
      </div>
    </ModalLayer>
  );
}
