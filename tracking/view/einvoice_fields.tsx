import { useEffect, useState } from "preact/hooks";
import { invoke } from "../../core/view/channel";
import { FieldMessage } from "./field_message";
import type { EInvoiceField, EInvoiceSettings } from "./tracker_api";

type Props = {
  projectId: string;
  edit: (field: EInvoiceField, text: string) => void;
  refusals: Partial<Record<EInvoiceField, string>>;
};

/**
 * The e-invoice option and what only an e-invoice needs of the client. What is still missing for one shows on the
 * Create tab, which also knows the seller's details.
 */
export function EInvoiceFields({ projectId, edit, refusals }: Props) {
  const [loaded, setLoaded] = useState<EInvoiceSettings | null>(null);

  useEffect(() => {
    invoke("tracker.projectEInvoice", { id: projectId }).then(
      (settings) => setLoaded(settings),
      (error: string) => console.error("tracker.projectEInvoice failed:", error),
    );
  }, [projectId]);

  if (loaded === null) return null;
  const message = (field: EInvoiceField) => refusals[field] && <FieldMessage text={refusals[field]} />;

  return (
    <>
      <label class="ps-setting ps-check">
        <input
          type="checkbox"
          data-einvoice-field="eInvoice"
          defaultChecked={loaded.eInvoice}
          onChange={(event) => void edit("eInvoice", event.currentTarget.checked ? "true" : "false")}
        />
        <span class="ps-label">E-invoice (Factur-X)</span>
      </label>
      <label class="ps-setting">
        <span class="ps-label">Client Country Code</span>
        <input
          type="text"
          class="pp-input"
          data-einvoice-field="buyerCountryCode"
          placeholder="DE"
          maxLength={2}
          defaultValue={loaded.buyerCountryCode}
          onInput={(event) => void edit("buyerCountryCode", event.currentTarget.value)}
        />
        {message("buyerCountryCode")}
      </label>
      <label class="ps-setting">
        <span class="ps-label">Buyer Reference</span>
        <input
          type="text"
          class="pp-input"
          data-einvoice-field="buyerReference"
          dir="auto"
          placeholder="04011000-12345-34"
          defaultValue={loaded.buyerReference}
          onInput={(event) => void edit("buyerReference", event.currentTarget.value)}
        />
        {message("buyerReference")}
      </label>
    </>
  );
}
