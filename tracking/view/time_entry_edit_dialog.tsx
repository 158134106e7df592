import { ModalLayer } from "../../core/view/modal_layer";
import { FieldMessage } from "./field_message";

type Props = {
  count: number;
  description: string;
  hint: string;
  /** The core's refusal of the last save, if it refused. */
  refusal: string | null;
  onDescriptionChange: (text: string) => void;
  onSave: () => void;
  onDelete: () => void;
  onCancel: () => void;
};

/** Asks for the work description of the selected cells. Only its three buttons end it. */
export function TimeEntryEditDialog(props: Props) {
  return (
    <ModalLayer panelClass="entry-dialog" labelledBy="entry-dialog-title">
      <h3 id="entry-dialog-title" class="entry-title">
        Edit Time Entries
      </h3>
      <p class="entry-count">{props.count} cell(s) selected</p>
      <label class="entry-label" for="entry-description">
        Work Description
      </label>
      <textarea
        id="entry-description"
        class="entry-text"
        rows={3}
        placeholder="Enter work description..."
        autoFocus
        value={props.description}
        onInput={(event) => props.onDescriptionChange(event.currentTarget.value)}
      />
      {props.refusal !== null && <FieldMessage text={props.refusal} />}
      <p class="entry-hint">{props.hint}</p>
      <div class="entry-actions">
        <button type="button" class="entry-delete" onClick={props.onDelete}>
          Delete Selected
        </button>
        <div class="entry-end">
          <button type="button" class="entry-cancel" onClick={props.onCancel}>
            Cancel
          </button>
          <button type="button" class="entry-save" onClick={props.onSave}>
            Save
          </button>
        </div>
      </div>
    </ModalLayer>
  );
}
