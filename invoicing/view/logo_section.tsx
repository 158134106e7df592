import { useEffect, useRef, useState } from "preact/hooks";
import { TrashIcon, UploadIcon } from "../../core/view/icons";
import { invoke } from "../../core/view/channel";
import { confirm, message } from "../../core/view/native_dialogs";
import type { LogoState } from "./invoice_api";

const noLogo: LogoState = { hasLogo: false, preview: null };

/**
 * The stored logo, its preview and the buttons that replace or remove it. The native side opens the
 * file dialog and shows the outcome in its message box; the page shows only a failure of the call itself.
 */
export function LogoSection() {
  const [logo, setLogo] = useState<LogoState>(noLogo);
  const [uploading, setUploading] = useState(false);
  const [removing, setRemoving] = useState(false);
  // A second press can land before the disabled buttons are drawn; this sees it at once.
  const busy = useRef(false);

  useEffect(() => {
    invoke("logo.state").then(setLogo, (error: string) => console.error("logo.state failed:", error));
  }, []);

  const upload = async () => {
    if (busy.current) return;
    busy.current = true;
    setUploading(true);
    try {
      setLogo(await invoke("logo.upload"));
    } catch (error) {
      console.error("Error uploading logo:", error);
      message("Error uploading logo. Please try again.");
    } finally {
      busy.current = false;
      setUploading(false);
    }
  };

  const remove = async () => {
    if (busy.current) return;
    busy.current = true;
    try {
      if (!(await confirm("Are you sure you want to remove the logo?"))) return;
      setRemoving(true);
      setLogo(await invoke("logo.remove"));
    } catch (error) {
      console.error("Error removing logo:", error);
      message("Error removing logo. Please try again.");
    } finally {
      busy.current = false;
      setRemoving(false);
    }
  };

  const disabled = uploading || removing;
  return (
    <section class="st-section st-logo">
      <h3 class="st-label">Invoice Logo</h3>
      <p class="st-text">
        Upload a PNG logo to appear on your invoices. The logo will be automatically resized to fit the invoice
        header.
      </p>
      {logo.hasLogo && (
        <div class="ls-current">
          <p class="ls-caption">Current Logo:</p>
          <div class="ls-frame">
            {/* Without a picture the image has no source at all, so its alternative text shows; a new image
                rather than a cleared one, since clearing would leave an empty source behind. */}
            <img
              key={logo.preview === null ? "none" : "picture"}
              class="ls-preview"
              alt="Invoice Logo"
              src={logo.preview ?? undefined}
            />
          </div>
        </div>
      )}
      <div class="ls-buttons">
        <button type="button" class="ls-button ls-upload" disabled={disabled} onClick={upload}>
          {uploading ? <span class="ls-spinner" aria-hidden="true" /> : <UploadIcon class="ls-button-icon" />}
          {uploading ? "Uploading..." : logo.hasLogo ? "Replace Logo" : "Upload Logo"}
        </button>
        {logo.hasLogo && (
          <button type="button" class="ls-button ls-remove" disabled={disabled} onClick={remove}>
            {removing ? <span class="ls-spinner" aria-hidden="true" /> : <TrashIcon class="ls-button-icon" />}
            {removing ? "Removing..." : "Remove Logo"}
          </button>
        )}
      </div>
      <div class="st-notes">
        <p class="st-note">• Only PNG files are supported</p>
        <p class="st-note">• Recommended size: 512x512 pixels; square or circular logos work best</p>
        <p class="st-note">• Logo will be stored locally in your app data directory</p>
      </div>
    </section>
  );
}
