/*
 * Saves an invoice as a PDF in two stages: the stored logo is looked up and, if there is one,
 * prepared in the background, then the page is drawn to bytes in memory and offered to a save
 * dialog. The paths with and without a logo meet in drawAndSave, which draws first, so a drawing
 * failure is reported without asking for a path. `done` is moved along from step to step and
 * called where the run ends. Between invoices the writer carries the prepared logo and the path of
 * the last successful write.
 */
#include "invoicing/invoice_pdf_writer.hpp"

#include "invoicing/einvoice_xml.hpp"

#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace brindle {

InvoicePdfWriter::InvoicePdfWriter(LogoStore& logos, Dialogs& dialogs, Files& files, Background& background,
                                   Console& console, const Clock& clock)
    : logos_(logos), dialogs_(dialogs), files_(files), background_(background), console_(console), clock_(clock) {}

void InvoicePdfWriter::generatePDF(const InvoiceDocumentData& data, std::function<void(OperationResult)> done,
                                   BeforeWrite beforeWrite) {
    console_.log("Checking for logo...");
    console_.log(logos_.hasLogo() ? "Has logo: true" : "Has logo: false");
    auto logo = logos_.getLogoBase64();
    console_.log("Logo base64 length: " + (logo ? std::to_string(logo->size()) : std::string("null")));
    console_.log("Logo base64 preview: " + (logo ? logo->substr(0, 50) + "..." : std::string("null")));
    // Absent and empty logo text both draw with no logo at all and skip the worker.
    if (!logo || logo->empty())
        return drawAndSave(InvoiceDocument(data, std::nullopt), data, std::move(done), std::move(beforeWrite));

    // The worker task fills this and the follow-up reads it, so both lambdas share one heap object
    // that outlives this call. The follow-up also copies `data`, since the caller's reference may
    // be gone by the time it runs.
    auto prepared = std::make_shared<PreparedLogo>();
    background_.run(
        [this, prepared, logo = std::move(*logo)] { *prepared = preparedLogo_.prepared(logo); },
        [this, prepared, data, done = std::move(done), beforeWrite = std::move(beforeWrite)]() mutable {
            if (prepared->leftOut) {
                console_.warn("Logo left out of the invoice: " + std::string(pngFaultText(*prepared->leftOut)));
            }
            drawAndSave(InvoiceDocument(data, *prepared), data, std::move(done), std::move(beforeWrite));
        });
}

void InvoicePdfWriter::drawAndSave(const InvoiceDocument& document, const InvoiceDocumentData& data,
                                   std::function<void(OperationResult)> done, BeforeWrite beforeWrite) {
    // Takes the callback as a parameter rather than capturing it, so that the dialog's lambda can
    // hold a copy of `fail` and still own `done` itself.
    const auto fail = [this](std::function<void(OperationResult)>& report, const std::string& failure) {
        console_.error("Error generating PDF: " + failure);
        report(OperationResult::failed(failure));
    };
    // Drawing may run from a worker's answer on the toolkit's loop, which no exception may reach.
    auto bytes = [&]() -> decltype(document.toPdf(0)) {
        try {
            const std::int64_t createdMs = data.createdMs.value_or(clock_.nowMs());
            // An e-invoice is the same page in a PDF/A-3 file that carries the invoice's data for the buyer's system.
            if (data.billing.eInvoice) return document.toFacturX(createdMs, eInvoiceXml(data), data.invoiceNumber);
            return document.toPdf(createdMs);
        } catch (const std::exception& failure) {
            return std::unexpected(std::string(failure.what()));
        }
    }();
    if (!bytes) return fail(done, bytes.error());

    SaveDialogOptions options;
    options.proposedName = data.invoiceNumber + ".pdf";
    options.filters = {{"PDF Files", {"pdf"}}};
    options.rememberedPath = lastSavedPath_;
    // Only the finished bytes and the callbacks go into the lambda: `document` and `data` are
    // references that may not last until the user answers.
    dialogs_.save(std::move(options), [this, fail, bytes = std::move(*bytes), done = std::move(done),
                                       beforeWrite = std::move(beforeWrite)](DialogResult answer) mutable {
        if (!answer) return fail(done, answer.error());
        // The answer has two layers: an error means the dialog failed, an empty optional means the
        // user cancelled. A cancel skips `fail`, so the console shows no error for it.
        if (!*answer) return done(OperationResult::failed("User cancelled save dialog"));
        const std::string& path = **answer;
        // The answer arrives from the toolkit's loop, which no exception may reach.
        const auto saved = [&]() -> std::expected<void, std::string> {
            try {
                if (beforeWrite) {
                    if (auto ready = beforeWrite(); !ready) return ready;
                }
                return files_.writeFile(path, bytes);
            } catch (const std::exception& failure) {
                return std::unexpected(std::string(failure.what()));
            }
        }();
        if (!saved) return fail(done, saved.error());
        console_.log("PDF saved successfully to: " + path);
        lastSavedPath_ = path;
        done(OperationResult::succeeded(path));
    });
}

}  // namespace brindle
