import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { invoke } from "../../core/view/channel";
import { CreateInvoiceTab } from "./create_invoice_tab";
import type { InvoiceForm } from "./invoice_api";
import { InvoiceHistoryTab } from "./invoice_history_tab";
import { InvoiceSettingsTab } from "./invoice_settings_tab";

type ManagerTab = "create" | "history" | "settings";

const tabs: ReadonlyArray<{ value: ManagerTab; label: string }> = [
  { value: "create", label: "Create Invoice" },
  { value: "history", label: "Invoice History" },
  { value: "settings", label: "Settings" },
];

/** How the form starts, and starts again after each invoice: no project, the period the one day given. */
const freshForm = (today: string): InvoiceForm => ({ projectId: null, periodStart: today, periodEnd: today });

/**
 * The "invoices" tab. Every showing opens the native manager afresh; the form, a generation in progress
 * and the header block being typed live here, above the tabs, so that a visit to another tab keeps them.
 */
export function InvoiceManager() {
  const [activeTab, setActiveTab] = useState<ManagerTab>("create");
  const [form, setForm] = useState<InvoiceForm | null>(null);
  const [generating, setGenerating] = useState(false);
  const [headerBlock, setHeaderBlock] = useState("");
  // A second press can land before the disabled button is drawn; this sees it at once.
  const generationRuns = useRef(false);

  useEffect(() => {
    invoke("invoice.open").then(
      (opened) => {
        setForm(freshForm(opened.today));
        setHeaderBlock(opened.headerBlock);
      },
      (error: string) => console.error("invoice.open failed:", error),
    );
  }, []);

  const onFormChange = useCallback(
    (change: Partial<InvoiceForm>) => setForm((current) => current && { ...current, ...change }),
    [],
  );

  // Every edit is stored whole as it happens; the channel delivers the calls in the order they were made.
  const onHeaderBlockChange = useCallback((text: string) => {
    setHeaderBlock(text);
    invoke("invoice.setHeaderBlock", { text }).catch((error: string) =>
      console.error("invoice.setHeaderBlock failed:", error),
    );
  }, []);

  const onGenerate = useCallback(() => {
    if (form === null || generationRuns.current) return;
    generationRuns.current = true;
    setGenerating(true);
    // The native side shows the outcome in its message box; the page only restarts the form.
    invoke("invoice.generate", form)
      .then(
        (outcome) => {
          if (outcome.success) setForm(freshForm(outcome.today));
        },
        (error: string) => console.error("Error generating invoice:", error),
      )
      .finally(() => {
        generationRuns.current = false;
        setGenerating(false);
      });
  }, [form]);

  if (form === null) return <div class="invoice-manager" />;
  return (
    <div class="invoice-manager">
      <h1 class="im-title">Invoice Manager</h1>
      <ManagerTabs activeTab={activeTab} onTabChange={setActiveTab} />
      {activeTab === "create" && (
        <CreateInvoiceTab form={form} onFormChange={onFormChange} generating={generating} onGenerate={onGenerate} />
      )}
      {activeTab === "history" && <InvoiceHistoryTab />}
      {activeTab === "settings" && (
        <InvoiceSettingsTab headerBlock={headerBlock} onHeaderBlockChange={onHeaderBlockChange} />
      )}
    </div>
  );
}

function ManagerTabs({ activeTab, onTabChange }: { activeTab: ManagerTab; onTabChange: (tab: ManagerTab) => void }) {
  return (
    <div class="im-tabs" role="tablist">
      {tabs.map((tab) => (
        <button
          type="button"
          key={tab.value}
          role="tab"
          class={tab.value === activeTab ? "im-tab is-active" : "im-tab"}
          aria-selected={tab.value === activeTab}
          onClick={() => onTabChange(tab.value)}
        >
          {tab.label}
        </button>
      ))}
    </div>
  );
}
