import type { ComponentChildren } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { invoke } from "../../core/view/channel";
import { FieldMessage } from "./field_message";
import type { BillingField, BillingSettings, CurrencyChoice } from "./tracker_api";

type Props = {
  projectId: string;
  /** Stores a field's text as typed; resolves once the field shows what the core made of it. */
  edit: (field: BillingField, text: string) => Promise<void>;
  refusals: Partial<Record<BillingField, string>>;
};

type Choice = { value: string; label: string };
type ListField = Extract<BillingField, "invoiceLanguage" | "vatMode">;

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

type Loaded = { billing: BillingSettings; currencies: CurrencyChoice[] };

/**
 * The billing part of a project's settings form. Like the invoice settings above it, each field keeps its own
 * text and stores every keystroke; the client VAT ID's warning and what stops an invoice are read again after
 * each change, as only the core knows them.
 */
export function BillingFields({ projectId, edit, refusals }: Props) {
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  // The two lists as chosen here; the VAT mode decides whether the rate or the exemption reason is asked for.
  const [chosen, setChosen] = useState<Record<ListField, string>>({ invoiceLanguage: "", vatMode: "" });
  const [checks, setChecks] = useState<Pick<BillingSettings, "clientVatIdWarning" | "notice">>({
    clientVatIdWarning: null,
    notice: null,
  });
  const rereads = useRef(0);

  useEffect(() => {
    Promise.all([invoke("tracker.projectBilling", { id: projectId }), invoke("tracker.currencies")]).then(
      ([billing, currencies]) => {
        if (billing === null) return;
        setLoaded({ billing, currencies });
        setChosen({ invoiceLanguage: billing.invoiceLanguage, vatMode: billing.vatMode });
        setChecks(billing);
      },
      (error: string) => console.error("tracker.projectBilling failed:", error),
    );
  }, [projectId]);

  if (loaded === null) return null;
  const { billing, currencies } = loaded;

  const store = (field: BillingField, text: string) =>
    void edit(field, text).then(() => {
      // Re-reads may overtake each other while the user types; only the newest one's checks are shown.
      const serial = ++rereads.current;
      invoke("tracker.projectBilling", { id: projectId }).then(
        (now) => {
          if (now !== null && serial === rereads.current) setChecks(now);
        },
        (error: string) => console.error("tracker.projectBilling failed:", error),
      );
    });
  const message = (field: BillingField) => refusals[field] && <FieldMessage text={refusals[field]} />;
  const choose = (field: ListField) => (value: string) => {
    setChosen((shown) => ({ ...shown, [field]: value }));
    store(field, value);
  };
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
            onInput={(event) => store("currency", currencyCode(event.currentTarget.value, currencies))}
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
        {chosen.vatMode === "standard" && (
          <label class="ps-setting">
            <span class="ps-label">VAT Rate (%)</span>
            <input
              type="number"
              step="0.01"
              class="pp-input"
              data-field="vatRate"
              placeholder="19"
              defaultValue={billing.vatRate}
              onInput={(event) => store("vatRate", event.currentTarget.value)}
            />
            {message("vatRate")}
          </label>
        )}
        {chosen.vatMode === "exempt" && (
          <label class="ps-setting">
            <span class="ps-label">Exemption Reason</span>
            <input
              type="text"
              class="pp-input"
              data-field="vatExemptReason"
              dir="auto"
              defaultValue={billing.vatExemptReason}
              onInput={(event) => store("vatExemptReason", event.currentTarget.value)}
            />
            {message("vatExemptReason")}
          </label>
        )}
        <label class="ps-setting">
          <span class="ps-label">Client VAT ID</span>
          <input
            type="text"
            class="pp-input"
            data-field="clientVatId"
            dir="auto"
            placeholder="DE123456789"
            defaultValue={billing.clientVatId}
            onInput={(event) => store("clientVatId", event.currentTarget.value)}
          />
          {message("clientVatId") ?? (checks.clientVatIdWarning && <FieldMessage text={checks.clientVatIdWarning} />)}
        </label>
        <label class="ps-setting">
          <span class="ps-label">Payment Terms (days)</span>
          <input
            type="number"
            step="1"
            class="pp-input"
            data-field="paymentTermsDays"
            placeholder="30"
            defaultValue={billing.paymentTermsDays}
            onInput={(event) => store("paymentTermsDays", event.currentTarget.value)}
          />
          {message("paymentTermsDays")}
        </label>
        {checks.notice && <FieldMessage text={checks.notice} />}
      </div>
    </>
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
