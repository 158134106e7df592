import { ModalLayer } from "./modal_layer";

const items = [
  "You do so at your own risk.",
  "The author shall not be held liable for any damages, including but not limited to loss of data, lost profits, or business interruption, arising from its use or inability to use the software.",
  "No guarantees are made regarding support, bug fixes, or future updates.",
  "This tool is intended for basic billing and invoicing purposes only. It does not constitute legal, financial, or accounting advice.",
  "",
];

/** The first-run disclaimer. "Agree" is its only way out. */
export function DisclaimerDialog({ isOpen, onAccept }: { isOpen: boolean; onAccept: () => void }) {
  if (!isOpen) return null;
  return (
    <ModalLayer panelClass="dialog-panel disclaimer-dialog" labelledBy="disclaimer-title">
      <h2 id="disclaimer-title" class="disclaimer-title">
        Legal Disclaimer
      </h2>
      <p class="disclaimer-lead">By downloading or using this software, you agree that:</p>
      <ul class="disclaimer-items">
        {items.map((item) => (
          <li>{item}</li>
        ))}
      </ul>
      <div class="disclaimer-buttons">
        <button type="button" class="button-primary" onClick={onAccept}>
          Agree
        </button>
      </div>
    </ModalLayer>
  );
}
