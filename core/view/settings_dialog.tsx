import { useCallback, useEffect, useState } from "preact/hooks";
import { invoke } from "./channel";
import { ConfirmDialog } from "./confirm_dialog";
import { CloseIcon, DownloadIcon, FolderIcon, UploadIcon } from "./icons";
import { ModalLayer } from "./modal_layer";
import { SnapshotsSection } from "./snapshots_section";

type Props = {
  isOpen: boolean;
  onClose: () => void;
};

const restoreMessage = [
  "This will replace ALL current data with the contents of a backup file.",
  "⚠️ WARNING: This action cannot be undone!",
  "Current projects, time entries, and all other data will be permanently overwritten.",
  "Are you sure you want to continue?",
].join("\n\n");

const logFailure = (method: string) => (error: string) => console.error(`${method} failed:`, error);

/**
 * The backup location and its two actions, and where the snapshots are. It lives as long as the page; the shown path is read when it
 * is created and on "Refresh" only.
 */
export function SettingsDialog({ isOpen, onClose }: Props) {
  const [shownPath, setShownPath] = useState<string | null>(null);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [restoring, setRestoring] = useState(false);
  const [exporting, setExporting] = useState(false);

  const readPath = useCallback(() => {
    invoke("backup.savedPath").then(
      (answer) => setShownPath(answer.path),
      logFailure("backup.savedPath"),
    );
  }, []);
  useEffect(readPath, [readPath]);

  const changeLocation = () => {
    setShownPath(null);
    invoke("backup.changeLocation").catch(logFailure("backup.changeLocation"));
  };

  const restore = async () => {
    setRestoring(true);
    try {
      const { outcome } = await invoke("backup.restore");
      // The frame has already asked for the lists to be loaded again: the core said "data.changed" before it answered.
      // The page then starts over, disclaimer and all.
      if (outcome === "restored") {
        setConfirmOpen(false);
        onClose();
        window.location.reload();
      }
    } catch (error) {
      logFailure("backup.restore")(String(error));
    } finally {
      setRestoring(false);
    }
  };

  // The core asks where to save and tells the outcome in a message box; one export at a time from here.
  const runExport = (method: "export.timeEntries" | "export.invoices") => {
    setExporting(true);
    invoke(method)
      .catch(logFailure(method))
      .finally(() => setExporting(false));
  };

  if (!isOpen) return null;
  return (
    <>
      <ModalLayer panelClass="dialog-panel settings-dialog" labelledBy="settings-title">
        <div class="settings-top">
          <h2 id="settings-title" class="settings-title">
            Settings
          </h2>
          <button type="button" class="settings-close" aria-label="Close settings" title="Close" onClick={onClose}>
            <CloseIcon class="settings-close-icon" />
          </button>
        </div>
        <section class="settings-section settings-location">
          <div class="settings-section-row">
            <h3 class="settings-section-title">Backup Location</h3>
            <button type="button" class="settings-refresh" title="Refresh" onClick={readPath}>
              Refresh
            </button>
          </div>
          {shownPath !== null ? (
            <p class="settings-path">{shownPath}</p>
          ) : (
            <p class="settings-no-path">
              No backup location set. You'll be prompted to choose one when data is saved.
            </p>
          )}
        </section>
        <section class="settings-section settings-actions">
          <button type="button" class="button-outline settings-action settings-restore" onClick={() => setConfirmOpen(true)}>
            <UploadIcon class="settings-action-icon" />
            Restore from Backup
          </button>
          <button type="button" class="button-outline settings-action settings-change" onClick={changeLocation}>
            <FolderIcon class="settings-action-icon" />
            Change Storage Location
          </button>
        </section>
        <section class="settings-section settings-actions settings-exports">
          <button
            type="button"
            class="button-outline settings-action settings-export-entries"
            disabled={exporting}
            onClick={() => runExport("export.timeEntries")}
          >
            <DownloadIcon class="settings-action-icon" />
            Export Time Entries…
          </button>
          <button
            type="button"
            class="button-outline settings-action settings-export-invoices"
            disabled={exporting}
            onClick={() => runExport("export.invoices")}
          >
            <DownloadIcon class="settings-action-icon" />
            Export Invoices…
          </button>
        </section>
        <SnapshotsSection />
        <div class="settings-footer">
          <button type="button" class="settings-done" onClick={onClose}>
            Close
          </button>
        </div>
      </ModalLayer>
      <ConfirmDialog
        isOpen={confirmOpen}
        title="Restore from Backup"
        message={restoreMessage}
        confirmText={restoring ? "Restoring..." : "Restore"}
        cancelText="Cancel"
        onConfirm={restore}
        onCancel={() => setConfirmOpen(false)}
        isDestructive
      />
    </>
  );
}
