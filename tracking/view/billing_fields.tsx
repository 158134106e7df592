import type { ComponentChildren } from "preact";
import { useState } from "preact/hooks";
import { EInvoiceFields } from "./einvoice_fields";
import { FieldMessage } from "./field_message";
import type { BillingField, BillingSettings, CurrencyChoice, EInvoiceField } from "./tracker_api";

/** What the core makes of the billing fields as they stand; only the core knows these. */
export type BillingChecks = Pick<BillingSettings, "currencySymbol" | "clientVatIdWarning" | "notice">;

type Props = {
  projectId: string;
  /** The fields as they were when the form opened: each then keeps its own text. */
  billing: BillingSettings;
  currencies: CurrencyChoice[];
  checks: BillingChecks;
  /** Stores a field's text as typed. */
  edit: (field: BillingField | EInvoiceField, text: string) => void;
  refusals: Partial<Record<BillingField | EInvoiceField, string>>;
};

type Choice = { value: string; label: string };
type ListField = Extract<BillingField, "invoiceLanguage" | "vatMode">;
type TextField = Exclude<BillingField, ListField | "currency">;

const languages: Choice[] = [
  { value: "en-US", label: "English (US)" },
  { value: "en-GB", label: "English (UK)" },
  { value: "de-DE", label: "German" },
  { value: "fr-FR", label: "French" },
  { value: "es-ES", label: "Spanish" },
  { value: "it-IT", label: "Italian" },
  { value: "nl-NL", label: "Dutch" },
  { value: "pt-PT", label: "Portuguese" },
];

const vatModes: Choice[] = [
  { value: "none", label: "None" },
  { value: "standard", label: "Standard rate" },
  { value: "exempt", label: "Exempt" },
  { value: "reverseCharge", label: "Reverse charge" },
];

/** What the searchable currency list shows for a currency, and what picking it puts in the field. */
const currencyLabel = ({ code, name }: CurrencyChoice) => `${code} — ${name}`;

/** The code of a currency picked from the list; anything typed by hand goes to the core as it is. */
function currencyCode(text: string, currencies: CurrencyChoice[]) {
  return currencies.find((currency) => currencyLabel(currency) === text)?.code ?? text;
}

/**
 * The billing part of a project's settings form. Like the invoice settings above it, each field keeps its own
 * text and stores every keystroke; the client VAT ID's warning and what stops an invoice come from the core.
 */
export function BillingFields({ projectId, billing, currencies, checks, edit, refusals }: Props) {
  // The two lists as chosen here; the VAT mode decides whether the rate or the exemption reason is asked for.
  const [chosen, setChosen] = useState<Record<ListField, string>>({
    invoiceLanguage: billing.invoiceLanguage,
    vatMode: billing.vatMode,
  });

  const message = (field: BillingField) => refusals[field] && <FieldMessage text={refusals[field]} />;
  const choose = (field: ListField) => (value: string) => {
    setChosen((shown) => ({ ...shown, [field]: value }));
    edit(field, value);
  };
  // A field's own refusal, else what the core notes about the value it took.
  const text = (
    field: TextField,
    label: string,
    kind: TextSettingProps["kind"],
    placeholder?: string,
    note?: string | null,
  ) => (
    <TextSetting
      field={field}
      label={label}
      kind={kind}
      placeholder={placeholder}
      initial={billing[field]}
      onInput={(typed) => edit(field, typed)}
      message={message(field) ?? (note && <FieldMessage text={note} />)}
    />
  );
  const shownCurrency = currencies.find(({ code }) => code === billing.currency);

  return (
    <>
      <h3 class="ps-section">Billing</h3>
      <div class="ps-invoice-fields">
        <label class="ps-setting">
          <span class="ps-label">Currency</span>
          <input
            type="text"
            class="pp-input"
            data-field="currency"
            list={`currencies-${projectId}`}
            placeholder="USD"
            defaultValue={shownCurrency ? currencyLabel(shownCurrency) : billing.currency}
            onInput={(event) => edit("currency", currencyCode(event.currentTarget.value, currencies))}
          />
          <datalist id={`currencies-${projectId}`}>
            {currencies.map((currency) => (
              <option key={currency.code} value={currencyLabel(currency)} />
            ))}
          </datalist>
          {message("currency")}
        </label>
        <ChoiceField
          field="invoiceLanguage"
          label="Invoice Language"
          choices={languages}
          value={chosen.invoiceLanguage}
          onChoose={choose("invoiceLanguage")}
          message={message("invoiceLanguage")}
        />
        <ChoiceField
          field="vatMode"
          label="VAT"
          choices={vatModes}
          value={chosen.vatMode}
          onChoose={choose("vatMode")}
          message={message("vatMode")}
        />
        {chosen.vatMode === "standard" && text("vatRate", "VAT Rate (%)", "percent", "19")}
        {chosen.vatMode === "exempt" && text("vatExemptReason", "Exemption Reason", "text")}
        {text("clientVatId", "Client VAT ID", "text", "DE123456789", checks.clientVatIdWarning)}
        {text("paymentTermsDays", "Payment Terms (days)", "days", "30")}
        <EInvoiceFields projectId={projectId} edit={edit} refusals={refusals} />
        {checks.notice && <FieldMessage text={checks.notice} />}
      </div>
    </>
  );
}

type TextSettingProps = {
  field: TextField;
  label: string;
  /** Free text, a percentage with cents, or whole days. */
  kind: "text" | "percent" | "days";
  placeholder?: string | undefined;
  initial: string;
  onInput: (text: string) => void;
  message: ComponentChildren;
};

/** A billing setting typed as text; numbers take the step the core accepts. */
function TextSetting({ field, label, kind, placeholder, initial, onInput, message }: TextSettingProps) {
  return (
    <label class="ps-setting">
      <span class="ps-label">{label}</span>
      <input
        type={kind === "text" ? "text" : "number"}
        step={kind === "percent" ? "0.01" : kind === "days" ? "1" : undefined}
        class="pp-input"
        data-field={field}
        dir={kind === "text" ? "auto" : undefined}
        placeholder={placeholder}
        defaultValue={initial}
        onInput={(event) => onInput(event.currentTarget.value)}
      />
      {message}
    </label>
  );
}

type ChoiceFieldProps = {
  field: ListField;
  label: string;
  choices: Choice[];
  value: string;
  onChoose: (value: string) => void;
  message: ComponentChildren;
};

/** A billing setting picked from a fixed list; while it is not set, none of the choices shows as picked. */
function ChoiceField({ field, label, choices, value, onChoose, message }: ChoiceFieldProps) {
  return (
    <label class="ps-setting">
      <span class="ps-label">{label}</span>
      <select
        class="pp-input"
        data-field={field}
        value={value}
        onChange={(event) => onChoose(event.currentTarget.value)}
      >
        {choices.map((choice) => (
          <option key={choice.value} value={choice.value}>
            {choice.label}
          </option>
        ))}
      </select>
      {message}
    </label>
  );
}
