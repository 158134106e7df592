/*
 * Saves one invoice as an XML file: the invoice is looked up, its printed data is made again and
 * checked, the XML is built, and only then is the user asked for a path. The writing happens
 * later, in the dialog's callback, which carries the finished text with it. `fail` logs an error,
 * shows it and passes it to `done`, which also receives the path on success.
 */
#include "invoicing/einvoice_export.hpp"

#include "invoicing/einvoice_xml.hpp"

#include <exception>
#include <utility>

namespace brindle {

EInvoiceExport::EInvoiceExport(InvoiceManager& manager, Dialogs& dialogs, Files& files, Console& console)
    : manager_(manager), dialogs_(dialogs), files_(files), console_(console) {}

void EInvoiceExport::fail(const std::string& error, const std::function<void(GenerateOutcome)>& done) {
    console_.error("Error saving e-invoice XML: " + error);
    dialogs_.message("Error saving e-invoice XML: " + error);
    done({std::nullopt, error});
}

void EInvoiceExport::run(std::string_view id, std::optional<std::size_t> position,
                         std::function<void(GenerateOutcome)> done) {
    // The pointer is used only before the dialog opens. The callback owns the XML text, so a
    // change to the invoices in the meantime does not reach it.
    const Json* invoice = manager_.invoiceAt(id, position);
    if (!invoice) return done({std::nullopt, "This invoice no longer exists"});
    try {
        const auto data = manager_.printedData(*invoice);
        if (!data) return fail(data.error(), done);
        if (!data->billing.eInvoice) return fail(std::string(kNotAnEInvoice), done);
        // Missing details are reported before the dialog opens, so nobody picks a path for an
        // invoice that cannot be issued.
        if (auto missing = eInvoiceMissing(data->billing, data->seller, data->clientName)) return fail(*missing, done);
        std::string xml = eInvoiceXml(*data);
        SaveDialogOptions options;
        options.proposedName = data->invoiceNumber + ".xml";
        options.filters = {{"XML Files", {"xml"}}};
        options.rememberedPath = lastPath_;
        // The answer arrives from the toolkit's loop, which no exception may reach.
        dialogs_.save(std::move(options), [this, xml = std::move(xml), done](DialogResult answer) mutable {
            if (!answer) return fail(answer.error(), done);
            // Cancelling is told to the caller as an error text, but without a message box.
            if (!*answer) return done({std::nullopt, "User cancelled save dialog"});
            const std::string path = **answer;
            // Declared outside the inner `try` so that only the writing is guarded by it: an
            // exception from `done` is not mistaken for a failed write.
            std::expected<void, std::string> saved;
            try {
                saved = files_.writeTextFile(path, xml);
            } catch (const std::exception& failure) {
                saved = std::unexpected(std::string(failure.what()));
            }
            if (!saved) return fail(saved.error(), done);
            // Remembered only after a successful write, so a path that failed is not proposed
            // again.
            lastPath_ = path;
            dialogs_.message("E-invoice XML saved!\nSaved to: " + path);
            done({path, {}});
        });
    } catch (const std::exception& failure) {
        // `done` was copied into the dialog's callback, not moved, so it can still be called here.
        fail(failure.what(), done);
    }
}

}  // namespace brindle
