/** The core's refusal of what was typed in a field, shown under it and read out when it appears. */
export function FieldMessage({ text }: { text: string }) {
  return (
    <span class="field-message" role="alert">
      {text}
    </span>
  );
}
