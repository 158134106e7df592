import { useCallback, useEffect, useState } from "preact/hooks";
import { invoke } from "../../page/channel";
import { InvoiceManager } from "../../invoicing/view/invoice_manager";
import { TimeTrackerPage } from "../../tracking/view/tracker_page";
import { DisclaimerDialog } from "./disclaimer_dialog";
import { NavigationBar, type Tab } from "./navigation_bar";

const logFailure = (method: string) => (error: string) => console.error(`${method} failed:`, error);

/**
 * The root view: the sticky top bar and the view of the active tab. The lists live in the core; the
 * page starts by having them loaded, and once it has been shown asks whether the disclaimer opens
 * (which also writes the lists back).
 */
export function App() {
  const [activeTab, setActiveTab] = useState<Tab>("timeTracker");
  const [loaded, setLoaded] = useState(false);
  const [started, setStarted] = useState(false);
  const [disclaimerOpen, setDisclaimerOpen] = useState(false);

  useEffect(() => {
    invoke("app.load").then(() => setLoaded(true), logFailure("app.load"));
  }, []);

  useEffect(() => {
    if (!loaded) return;
    invoke<{ disclaimerOpen: boolean }>("app.firstDisplayed")
      .then((answer) => setDisclaimerOpen(answer.disclaimerOpen), logFailure("app.firstDisplayed"))
      .finally(() => setStarted(true));
  }, [loaded]);

  const onAccept = useCallback(() => {
    invoke("app.acceptDisclaimer")
      .catch(logFailure("app.acceptDisclaimer"))
      .finally(() => setDisclaimerOpen(false));
  }, []);

  const onDataRestored = useCallback(() => {
    invoke("app.dataRestored").catch(logFailure("app.dataRestored"));
  }, []);

  return (
    <div class="app-root">
      <header class="top-bar">
        <div class="top-bar-content">
          <NavigationBar activeTab={activeTab} onTabChange={setActiveTab} onDataRestored={onDataRestored} />
        </div>
      </header>
      <main class="tab-view" aria-busy={!started}>
        {!loaded ? (
          <p class="tab-loading" role="status">
            Loading…
          </p>
        ) : activeTab === "timeTracker" ? (
          <TimeTrackerPage key="timeTracker" />
        ) : (
          <InvoiceManager key="invoices" />
        )}
      </main>
      <DisclaimerDialog isOpen={disclaimerOpen} onAccept={onAccept} />
    </div>
  );
}
