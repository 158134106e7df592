import { useEffect, useRef, useState } from "preact/hooks";
import { invoke } from "../../core/view/channel";
import type { SellerDetails } from "./invoice_api";

type Field = keyof SellerDetails;

const fields: { key: Field; id: string; label: string; placeholder: string }[] = [
  { key: "vatId", id: "seller-vat-id", label: "Seller VAT ID", placeholder: "DE123456789" },
  { key: "taxNumber", id: "seller-tax-number", label: "Tax Number", placeholder: "12/345/67890" },
  { key: "legalName", id: "seller-legal-name", label: "Legal Name", placeholder: "Example Consulting GmbH" },
  { key: "street", id: "seller-street", label: "Street", placeholder: "Hauptstraße 1" },
  { key: "postcode", id: "seller-postcode", label: "Postcode", placeholder: "10115" },
  { key: "city", id: "seller-city", label: "City", placeholder: "Berlin" },
  { key: "countryCode", id: "seller-country-code", label: "Country Code", placeholder: "DE" },
  { key: "iban", id: "seller-iban", label: "IBAN", placeholder: "DE89 3704 0044 0532 0130 00" },
  { key: "bic", id: "seller-bic", label: "BIC (optional)", placeholder: "COBADEFFXXX" },
];

/**
 * The seller's tax details, printed on the invoices of projects billed with VAT, and what an e-invoice needs of
 * the seller. Each field keeps its own text and every edit stores them all at once, as the core takes them
 * together; a country code or IBAN the core refuses shows its message under the field and stores nothing.
 */
export function SellerDetailsEditor() {
  const [loaded, setLoaded] = useState<SellerDetails | null>(null);
  const [refusal, setRefusal] = useState<{ key: Field; text: string } | null>(null);
  // What the fields hold now, so an edit of one sends the others as they stand.
  const current = useRef<SellerDetails>({ vatId: "", taxNumber: "" });

  useEffect(() => {
    invoke("invoice.sellerDetails").then(
      (details) => {
        current.current = details;
        setLoaded(details);
      },
      (error: string) => console.error("invoice.sellerDetails failed:", error),
    );
  }, []);

  if (loaded === null) return null;
  const store = (key: Field, text: string) => {
    current.current = { ...current.current, [key]: text };
    invoke("invoice.setSellerDetails", current.current).then(
      () => setRefusal(null),
      (error: string) => setRefusal({ key, text: error }),
    );
  };

  return (
    <section class="st-section">
      {fields.map(({ key, id, label, placeholder }) => (
        <div class="st-field" key={key}>
          <label class="st-label" for={id}>
            {label}
          </label>
          <input
            type="text"
            id={id}
            class="ci-input"
            dir="auto"
            placeholder={placeholder}
            defaultValue={loaded[key] ?? ""}
            onInput={(event) => store(key, event.currentTarget.value)}
          />
          {refusal?.key === key && (
            <span class="st-refusal" role="alert">
              {refusal.text}
            </span>
          )}
        </div>
      ))}
      <p class="st-note">Changes are saved automatically</p>
    </section>
  );
}
