import { useEffect, useState } from "preact/hooks";
import { invoke } from "./channel";
import { FolderIcon } from "./icons";
import type { Reply } from "./methods";

/**
 * Where the daily snapshots and the safety copies made before a restore are. Mounted each time the
 * settings dialog opens, so the newest date is that of the moment it opened.
 */
export function SnapshotsSection() {
  const [info, setInfo] = useState<Reply<"snapshots.info"> | null>(null);

  useEffect(() => {
    invoke("snapshots.info").then(setInfo, (error: string) => console.error("snapshots.info failed:", error));
  }, []);

  const openFolder = () => {
    invoke("snapshots.openFolder").catch((error: string) => console.error("snapshots.openFolder failed:", error));
  };

  return (
    <section class="settings-section settings-snapshots">
      <h3 class="settings-section-title">Snapshots</h3>
      <p class="settings-snapshots-note">
        A copy of all data is kept for each of the last 14 days with changes, and before every restore.
      </p>
      {info !== null && (
        <>
          <p class="settings-path settings-snapshots-folder">{info.folder}</p>
          <p class="settings-snapshots-newest">
            {info.newest !== null ? `Newest snapshot: ${info.newest}` : "No snapshot yet"}
          </p>
        </>
      )}
      <button type="button" class="button-outline settings-action settings-open-snapshots" onClick={openFolder}>
        <FolderIcon class="settings-action-icon" />
        Open Snapshots Folder
      </button>
    </section>
  );
}
