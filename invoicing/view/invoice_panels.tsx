import type { ComponentChildren } from "preact";

/** The white card of one of the manager's tabs, under its heading. */
export function Panel({ heading, children }: { heading: string; children?: ComponentChildren }) {
  return (
    <section class="im-panel">
      <h2 class="im-panel-heading">{heading}</h2>
      {children}
    </section>
  );
}

/** A titled part inside a tab's card. */
export function Section({ heading, children }: { heading: string; children: ComponentChildren }) {
  return (
    <section class="im-section">
      <h3 class="im-section-heading">{heading}</h3>
      {children}
    </section>
  );
}

/** A boxed warning: red when something stands in the way, yellow when there is nothing to do. */
export function Alert({ tone, heading, children }: { tone: "red" | "yellow"; heading: string; children: string }) {
  return (
    <div class={`im-alert tone-${tone}`}>
      <span class="im-alert-icon" aria-hidden="true">
        ⚠️
      </span>
      <div>
        <h3 class="im-alert-heading">{heading}</h3>
        <p class="im-alert-text">{children}</p>
      </div>
    </div>
  );
}
