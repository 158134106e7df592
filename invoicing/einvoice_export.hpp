#pragma once
// "Export E-invoice XML…" on a history row: the invoice's structured data, made again from its record alone, saved
// where the user chooses as "<number>.xml". No record changes. The user is shown the outcome in a message box.

#include "core/platform.hpp"
#include "invoicing/invoice_manager.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brindle {

inline constexpr std::string_view kNotAnEInvoice =
    "This invoice was not issued as an e-invoice: turn on the project's e-invoice option before generating it.";

class EInvoiceExport {
public:
    // The services must outlive this.
    EInvoiceExport(InvoiceManager& manager, Dialogs& dialogs, Files& files, Console& console);

    // The one invoice `InvoiceManager::invoiceAt` finds; `done` gets the saved file's path or the failure.
    void run(std::string_view id, std::optional<std::size_t> position, std::function<void(GenerateOutcome)> done);

private:
    void fail(const std::string& error, const std::function<void(GenerateOutcome)>& done);

    InvoiceManager& manager_;
    Dialogs& dialogs_;
    Files& files_;
    Console& console_;
    // The next export opens where the last one was saved, for this run only.
    std::optional<std::string> lastPath_;
};

}  // namespace brindle
