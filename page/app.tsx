import { useCallback, useEffect, useState } from "preact/hooks";
import { invoke } from "../core/view/channel";
import { DisclaimerDialog } from "../core/view/disclaimer_dialog";
import { NavigationBar, type Tab } from "../core/view/navigation_bar";
import { InvoiceManager } from "../invoicing/view/invoice_manager";
import { TimeTrackerPage } from "../tracking/view/tracker_page";
import type { FirstScreen } from "./first_screen";

const logFailure = (method: string) => (error: string) => console.error(`${method} failed:`, error);

/**
 * The root view: the sticky top bar and the view of the active tab. The lists live in the core; the
 * page starts by having them loaded (`first`), and once it has been shown asks whether the disclaimer
 * opens (which also writes the lists back).
 */
export function App({ first }: { first: FirstScreen }) {
  const [activeTab, setActiveTab] = useState<Tab>("timeTracker");
  // The time tracker's first showing takes the state asked for as the page started; any later one asks anew.
  const [firstShowing, setFirstShowing] = useState(true);
  const [loaded, setLoaded] = useState(first.tracker !== undefined);
  const [started, setStarted] = useState(false);
  const [disclaimerOpen, setDisclaimerOpen] = useState(false);

  useEffect(() => {
    first.lists.then(() => setLoaded(true), logFailure("app.load"));
  }, [first]);

  const onTabChange = useCallback((tab: Tab) => {
    setFirstShowing(false);
    setActiveTab(tab);
  }, []);

  useEffect(() => {
    if (!loaded) return;
    invoke("app.firstDisplayed")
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
          <NavigationBar activeTab={activeTab} onTabChange={onTabChange} onDataRestored={onDataRestored} />
        </div>
      </header>
      <main class="tab-view" aria-busy={!started}>
        {!loaded ? (
          <p class="tab-loading" role="status">
            Loading…
          </p>
        ) : activeTab === "timeTracker" ? (
          <TimeTrackerPage key="timeTracker" opening={firstShowing ? first.tracker : undefined} />
        ) : (
          <InvoiceManager key="invoices" />
        )}
      </main>
      <DisclaimerDialog isOpen={disclaimerOpen} onAccept={onAccept} />
    </div>
  );
}
