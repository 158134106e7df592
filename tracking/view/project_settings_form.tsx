import { useEffect, useState } from "preact/hooks";
import { invoke } from "../../core/view/channel";
import { BillingFields } from "./billing_fields";
import { FieldMessage } from "./field_message";
import { projectColors, shadesOf } from "./project_colors";
import type { BillingField, ProjectCard, ProjectSettings, SettingsField } from "./tracker_api";

type Props = {
  project: ProjectCard;
  onColor: (color: string) => void;
  /** Resolves to nothing, or to the text refusing what was typed. */
  onSettingEdit: (field: SettingsField | BillingField, text: string) => Promise<string | null>;
  /** "Save" with the edited name; the core trims it and ignores a blank one. Resolves like onSettingEdit. */
  onSave: (name: string) => Promise<string | null>;
  onCancel: () => void;
  onDelete: () => void;
};

type FieldSpec = {
  field: SettingsField;
  label: string;
  placeholder: string;
  kind: "number" | "text" | "email" | "area";
};

const fields: FieldSpec[] = [
  { field: "rate", label: "Hourly Rate ($)", placeholder: "75.00", kind: "number" },
  { field: "clientName", label: "Client Name", placeholder: "Acme Corp", kind: "text" },
  { field: "clientAddress", label: "Client Address", placeholder: "123 Main St\nNew York, NY 10001", kind: "area" },
  { field: "clientEmail", label: "Client Email", placeholder: "billing@acmecorp.com", kind: "email" },
  { field: "invoicePrefix", label: "Invoice Number Prefix", placeholder: "INV-2024-", kind: "text" },
  {
    field: "defaultWorkDescription",
    label: "Default Work Description",
    placeholder: "Software development work",
    kind: "area",
  },
  { field: "deposit", label: "Deposit Paid ($)", placeholder: "500.00", kind: "number" },
];

/**
 * Name, colour and invoice settings of one project. Every field keeps its own text while the user types
 * (the fields are never rewritten from the stored value, so the caret never jumps and fast typing loses
 * nothing); each keystroke of an invoice setting is stored at once, the name only on "Save".
 */
export function ProjectSettingsForm({ project, onColor, onSettingEdit, onSave, onCancel, onDelete }: Props) {
  const [settings, setSettings] = useState<ProjectSettings | null>(null);
  const [editedName, setEditedName] = useState(project.name);
  // The refusal of each field's last change, shown beside it until a change is taken.
  const [refusals, setRefusals] = useState<Partial<Record<SettingsField | BillingField | "name", string>>>({});
  const refused = (field: SettingsField | BillingField | "name") => (refusal: string | null) =>
    setRefusals((shown) => ({ ...shown, [field]: refusal ?? undefined }));
  const edit = (field: SettingsField | BillingField, text: string) => onSettingEdit(field, text).then(refused(field));

  useEffect(() => {
    invoke("tracker.projectSettings", { id: project.id }).then(
      (loaded) => {
        if (loaded === null) return;
        setSettings(loaded);
        setEditedName(loaded.name);
      },
      (error: string) => console.error("tracker.projectSettings failed:", error),
    );
  }, [project.id]);

  if (settings === null) return null;
  return (
    <div class="project-settings">
      <label class="ps-field">
        <span class="ps-caption">Project Name</span>
        <input
          type="text"
          class="pp-input ps-name"
          dir="auto"
          placeholder="Project name"
          defaultValue={settings.name}
          onInput={(event) => setEditedName(event.currentTarget.value)}
        />
        {refusals.name && <FieldMessage text={refusals.name} />}
      </label>
      <div class="ps-field">
        <span class="ps-caption">Project Color</span>
        <div class="ps-swatches">
          {projectColors.map((color) => (
            <button
              type="button"
              key={color}
              class={`ps-swatch${color === project.color ? " is-current" : ""}`}
              style={shadesOf(color)}
              title={color}
              aria-label={color}
              onClick={() => onColor(color)}
            />
          ))}
        </div>
      </div>
      <h3 class="ps-section">Invoice Settings</h3>
      <div class="ps-invoice-fields">
        {fields.map(({ field, label, placeholder, kind }) => (
          <label class="ps-setting" key={field}>
            <span class="ps-label">{label}</span>
            {kind === "area" ? (
              <textarea
                class="pp-input ps-area"
                data-field={field}
                rows={2}
                dir="auto"
                placeholder={placeholder}
                defaultValue={settings[field]}
                onInput={(event) => void edit(field, event.currentTarget.value)}
              />
            ) : (
              <input
                type={kind}
                step={kind === "number" ? "0.01" : undefined}
                class="pp-input"
                data-field={field}
                dir={kind === "number" ? undefined : "auto"}
                placeholder={placeholder}
                defaultValue={settings[field]}
                onInput={(event) => void edit(field, event.currentTarget.value)}
              />
            )}
            {refusals[field] && <FieldMessage text={refusals[field]} />}
          </label>
        ))}
      </div>
      <BillingFields projectId={project.id} edit={edit} refusals={refusals} />
      <div class="ps-footer">
        <button type="button" class="pp-button pp-red" onClick={onDelete}>
          Delete
        </button>
        <div class="ps-footer-end">
          <button type="button" class="pp-button pp-grey" onClick={onCancel}>
            Cancel
          </button>
          <button type="button" class="pp-button pp-blue" onClick={() => void onSave(editedName).then(refused("name"))}>
            Save
          </button>
        </div>
      </div>
    </div>
  );
}
