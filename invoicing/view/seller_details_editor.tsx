import { useEffect, useRef, useState } from "preact/hooks";
import { invoke } from "../../core/view/channel";
import type { SellerDetails } from "./invoice_api";

const fields: { key: keyof SellerDetails; id: string; label: string; placeholder: string }[] = [
  { key: "vatId", id: "seller-vat-id", label: "Seller VAT ID", placeholder: "DE123456789" },
  { key: "taxNumber", id: "seller-tax-number", label: "Tax Number", placeholder: "12/345/67890" },
];

/**
 * The seller's tax details, printed on the invoices of projects billed with VAT. Each field keeps its own text
 * and every edit stores both at once, as the core takes them together.
 */
export function SellerDetailsEditor() {
  const [loaded, setLoaded] = useState<SellerDetails | null>(null);
  // What the fields hold now, so an edit of one sends the other as it stands.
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
  const store = (key: keyof SellerDetails, text: string) => {
    current.current = { ...current.current, [key]: text };
    invoke("invoice.setSellerDetails", current.current).catch((error: string) =>
      console.error("invoice.setSellerDetails failed:", error),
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
            defaultValue={loaded[key]}
            onInput={(event) => store(key, event.currentTarget.value)}
          />
        </div>
      ))}
      <p class="st-note">Changes are saved automatically</p>
    </section>
  );
}
