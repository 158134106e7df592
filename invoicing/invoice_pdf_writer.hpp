#pragma once
// Draws an invoice with the stored logo, asks where to save it, and writes the PDF file.

#include "core/platform.hpp"
#include "invoicing/invoice_document.hpp"
#include "invoicing/invoice_document_data.hpp"
#include "invoicing/logo_cache.hpp"
#include "invoicing/logo_store.hpp"
#include "invoicing/operation_result.hpp"

#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace brindle {

class InvoicePdfWriter {
public:
    // The services must outlive the writer and any save dialog or logo preparing it has under way.
    InvoicePdfWriter(LogoStore& logos, Dialogs& dialogs, Files& files, Background& background, Console& console,
                     const Clock& clock);

    // Runs once the user has chosen where to save, before anything is written there. A failure it gives is
    // the generation's, and no file is written.
    using BeforeWrite = std::function<std::expected<void, std::string>()>;

    // The document is drawn before the save dialog opens; `done` gets the saved path, or the
    // failure: "User cancelled save dialog", or the message of what failed. A stored logo is prepared
    // on a worker and the drawing waits for it there, so the call returns at once; a logo that cannot
    // be drawn is left out, and the console says why.
    void generatePDF(const InvoiceDocumentData& data, std::function<void(OperationResult)> done,
                     BeforeWrite beforeWrite = {});

private:
    void drawAndSave(const InvoiceDocument& document, const InvoiceDocumentData& data,
                     std::function<void(OperationResult)> done, BeforeWrite beforeWrite);

    LogoStore& logos_;
    Dialogs& dialogs_;
    Files& files_;
    Background& background_;
    Console& console_;
    const Clock& clock_;
    // The user's invoices mostly carry the same logo: it is decoded and compressed for the first.
    LogoCache preparedLogo_;
    // Invoices tend to go where the last one went; the next save dialog opens in its folder.
    std::optional<std::string> lastSavedPath_;
};

}  // namespace brindle
