import { useEffect, useRef, useState } from "preact/hooks";
import { invoke } from "../../core/view/channel";
import { BillingFields, type BillingChecks } from "./billing_fields";
import { FieldMessage } from "./field_message";
import { projectColors, shadesOf } from "./project_colors";
import type {
  BillingField,
  BillingSettings,
  CurrencyChoice,
  EInvoiceField,
  ProjectCard,
  ProjectSettings,
  SettingsField,
} from "./tracker_api";

type Props = {
  project: ProjectCard;
  onColor: (color: string) => void;
  /** Resolves to nothing, or to the text refusing what was typed. */
  onSettingEdit: (field: SettingsField | BillingField | EInvoiceField, text: string) => Promise<string | null>;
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
  /** An amount: its label names the currency the project bills in. */
  money?: true;
};

const fields: FieldSpec[] = [
  { field: "rate", label: "Hourly Rate", placeholder: "75.00", kind: "number", money: true },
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
  { field: "deposit", label: "Deposit Paid", placeholder: "500.00", kind: "number", money: true },
];

type Loaded = { settings: ProjectSettings; billing: BillingSettings; currencies: CurrencyChoice[] };

/**
 * Name, colour and invoice settings of one project. Every field keeps its own text while the user types
 * (the fields are never rewritten from the stored value, so the caret never jumps and fast typing loses
 * nothing); each keystroke of an invoice setting is stored at once, the name only on "Save".
 */
export function ProjectSettingsForm({ project, onColor, onSettingEdit, onSave, onCancel, onDelete }: Props) {
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  // What the core makes of the billing fields as they stand, read again after each change of one.
  const [checks, setChecks] = useState<BillingChecks | null>(null);
  const rereads = useRef(0);
  const [editedName, setEditedName] = useState(project.name);
  // The refusal of each field's last change, shown beside it until a change is taken.
  const [refusals, setRefusals] = useState<Partial<Record<SettingsField | BillingField | EInvoiceField | "name", string>>>({});
  const refused = (field: SettingsField | BillingField | EInvoiceField | "name") => (refusal: string | null) =>
    setRefusals((shown) => ({ ...shown, [field]: refusal ?? undefined }));
  const edit = (field: SettingsField | BillingField | EInvoiceField, text: string) => onSettingEdit(field, text).then(refused(field));
  const editBilling = (field: BillingField | EInvoiceField, text: string) =>
    void edit(field, text).then(() => {
      // Re-reads may overtake each other while the user types; only the newest one's checks are shown.
      const serial = ++rereads.current;
      invoke("tracker.projectBilling", { id: project.id }).then(
        (now) => {
          if (now !== null && serial === rereads.current) setChecks(now);
        },
        (error: string) => console.error("tracker.projectBilling failed:", error),
      );
    });

  useEffect(() => {
    const id = project.id;
    Promise.all([
      invoke("tracker.projectSettings", { id }),
      invoke("tracker.projectBilling", { id }),
      invoke("tracker.currencies"),
    ]).then(
      ([settings, billing, currencies]) => {
        if (settings === null || billing === null) return;
        setLoaded({ settings, billing, currencies });
        setChecks(billing);
        setEditedName(settings.name);
      },
      (error: string) => console.error("the project's settings could not be read:", error),
    );
  }, [project.id]);

  if (loaded === null || checks === null) return null;
  const { settings } = loaded;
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
        {fields.map(({ field, label, placeholder, kind, money }) => (
          <label class="ps-setting" key={field}>
            <span class="ps-label">{money ? `${label} (${checks.currencySymbol})` : label}</span>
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
      <BillingFields
        projectId={project.id}
        billing={loaded.billing}
        currencies={loaded.currencies}
        checks={checks}
        edit={editBilling}
        refusals={refusals}
      />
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
