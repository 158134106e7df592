import { useRef } from "preact/hooks";

type Props = {
  text: string;
  onChange: (text: string) => void;
};

const placeholder = [
  "Example:",
  "Business or practice name",
  "Provider name, credentials",
  "Professional title",
  "Phone: (555) 555-5555",
  "Email: billing@example.com",
].join("\n");

/** The header block printed on every invoice. Each edit is handed on whole: there is no save button. */
export function HeaderBlockEditor({ text, onChange }: Props) {
  const field = useRef<HTMLTextAreaElement>(null);

  const clear = () => {
    onChange("");
    // The button goes away with the text; the field keeps the keyboard where the user was working.
    field.current?.focus();
  };

  return (
    <section class="st-section">
      <label class="st-label" for="invoice-header-block">
        Invoice Header Block
      </label>
      <p class="st-text">
        This text will appear at the top of all your invoices. Include your business name, contact information, and
        any other details you want on every invoice.
      </p>
      <textarea
        id="invoice-header-block"
        ref={field}
        class="hb-text"
        rows={8}
        placeholder={placeholder}
        value={text}
        onInput={(event) => onChange(event.currentTarget.value)}
      />
      <div class="hb-footer">
        <span class="st-note">Changes are saved automatically</span>
        {text !== "" && (
          <button type="button" class="hb-clear" onClick={clear}>
            Clear Header
          </button>
        )}
      </div>
    </section>
  );
}
