import { HeaderBlockEditor } from "./header_block_editor";
import { Panel } from "./invoice_panels";
import { LogoSection } from "./logo_section";
import { SellerDetailsEditor } from "./seller_details_editor";

type Props = {
  headerBlock: string;
  onHeaderBlockChange: (text: string) => void;
};

/** The manager's "Settings" tab: what every invoice shares, the logo, the header block and the seller's tax details. */
export function InvoiceSettingsTab({ headerBlock, onHeaderBlockChange }: Props) {
  return (
    <Panel heading="Invoice Settings">
      <LogoSection />
      <HeaderBlockEditor text={headerBlock} onChange={onHeaderBlockChange} />
      <SellerDetailsEditor />
    </Panel>
  );
}
