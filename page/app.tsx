import { useCallback, useEffect, useState } from "preact/hooks";
import { invoke, subscribe } from "../core/view/channel";
import { DisclaimerDialog } from "../core/view/disclaimer_dialog";
import { NavigationBar, type Tab } from "../core/view/navigation_bar";
import { InvoiceManager } from "../invoicing/view/invoice_manager";
import { TimeTrackerPage } from "../tracking/view/tracker_page";
import type { FirstScreen } from "./first_screen";

const logFailure = (method: string) => (error: string) => console.error(`${method} failed:`, error);

/**
 * The root view: the sticky top bar and the view of the active tab. The lists live in the core; the
 * page starts by having them loaded (`first`), and once it has been shown asks whether the disclaimer
 * opens (which also writes the lists back). When the core replaced the store (a restore), the lists are
 * loaded again and the tab's view is made anew, so it reads what is stored now.
 */
export function App({ first }: { first: FirstScreen }) {
  const [activeTab, setActiveTab] = useState<Tab>("timeTracker");
  // The time tracker's first showing takes the state asked for as the page started; any later one asks anew.
  const [firstShowing, setFirstShowing] = useState(true);
  const [loaded, setLoaded] = useState(first.tracker !== undefined);
  const [started, setStarted] = useState(false);
  const [disclaimerOpen, setDisclaimerOpen] = useState(false);
  // Counts the times the data was replaced under the views; part of the tab view's key.
  const [dataVersion, setDataVersion] = useState(0);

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

  useEffect(
    () =>
      subscribe("data.changed", () => {
        invoke("app.dataRestored").then(() => {
          setFirstShowing(false);
          setDataVersion((version) => version + 1);
        }, logFailure("app.dataRestored"));
      }),
    [],
  );

  return (
    <div class="app-root">
      <header class="top-bar">
        <div class="top-bar-content">
          <NavigationBar activeTab={activeTab} onTabChange={onTabChange} />
        </div>
      </header>
      <main class="tab-view" aria-busy={!started}>
        {!loaded ? (
          <p class="tab-loading" role="status">
            Loading…
          </p>
        ) : activeTab === "timeTracker" ? (
          <TimeTrackerPage key={`timeTracker-${dataVersion}`} opening={firstShowing ? first.tracker : undefined} />
        ) : (
          <InvoiceManager key={`invoices-${dataVersion}`} />
        )}
      </main>
      <DisclaimerDialog isOpen={disclaimerOpen} onAccept={onAccept} />
    </div>
  );
}
