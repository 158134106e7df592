import { HeaderBlockEditor } from "./header_block_editor";
import { Panel } from "./invoice_panels";
import { LogoSection } from "./logo_section";

type Props = {
  headerBlock: string;
  onHeaderBlockChange: (text: string) => void;
};

/** The manager's "Settings" tab: what every invoice shares, the logo and the header block. */
export function InvoiceSettingsTab({ headerBlock, onHeaderBlockChange }: Props) {
  return (
    <Panel heading="Invoice Settings">
      <LogoSection />
      <HeaderBlockEditor text={headerBlock} onChange={onHeaderBlockChange} />
    </Panel>
  );
}
