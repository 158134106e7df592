import { useState } from "preact/hooks";
import { GearIcon } from "./icons";
import { Logo } from "./logo";
import { SettingsDialog } from "./settings_dialog";

export type Tab = "timeTracker" | "invoices";

const tabs: ReadonlyArray<{ value: Tab; label: string }> = [
  { value: "timeTracker", label: "Time Tracker" },
  { value: "invoices", label: "Invoices" },
];

type Props = {
  activeTab: Tab;
  onTabChange: (tab: Tab) => void;
};

/** The top bar's row: logo, the two tabs, the settings button. */
export function NavigationBar({ activeTab, onTabChange }: Props) {
  const [settingsOpen, setSettingsOpen] = useState(false);
  return (
    <nav class="navigation-bar">
      <Logo class="navigation-logo" label="Brindle Zevuvid Udevova" />
      <div class="navigation-tabs">
        {tabs.map((tab) => (
          <button
            type="button"
            class={tab.value === activeTab ? "navigation-tab is-active" : "navigation-tab"}
            aria-current={tab.value === activeTab ? "page" : undefined}
            onClick={() => onTabChange(tab.value)}
          >
            {tab.label}
          </button>
        ))}
      </div>
      <button
        type="button"
        class="settings-button"
        title="Settings"
        aria-label="Settings"
        onClick={() => setSettingsOpen(true)}
      >
        <GearIcon class="settings-icon" />
      </button>
      <SettingsDialog isOpen={settingsOpen} onClose={() => setSettingsOpen(false)} />
    </nav>
  );
}
