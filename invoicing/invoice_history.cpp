#include "invoicing/invoice_history.hpp"

#include "core/records.hpp"
#include "invoicing/display_date.hpp"
#include "invoicing/invoice_calculation.hpp"
#include "invoicing/invoice_document_data.hpp"

#include <optional>

namespace brindle {
namespace {

constexpr std::string_view kMissing = "—";

std::string moneyOrMissing(std::optional<double> dollars) {
    return dollars ? moneyText(*dollars) : std::string(kMissing);
}

Json textOrNull(std::optional<std::string_view> text) {
    return text ? Json(*text) : Json();
}

std::string_view toneOf(std::string_view stored) {
    return parseInvoiceStatus(stored) ? stored : "other";
}

}  // namespace

std::string_view nextStatusText(std::string_view stored) {
    return invoiceStatusText(nextInvoiceStatus(parseInvoiceStatus(stored)));
}

Json historyRows(const Json& invoices, const RecordList& projects) {
    Json rows = Json::array();
    for (const auto& json : invoiceList(invoices)) {
        const InvoiceRecord invoice(json);
        const RecordPtr project = findProject(projects, invoice.projectId());
        const auto status = invoice.statusText();
        rows.push_back({
            {"id", invoice.id()},
            {"number", invoice.invoiceNumber()},
            {"project", project ? ProjectRecord(project->json()).name() : "Unknown Project"},
            {"date", formatDisplayDate(invoice.invoiceDate())},
            {"amount", moneyOrMissing(invoice.total())},
            {"status", status},
            {"tone", toneOf(status)},
            {"tooltip", "Click to change status (currently: " + std::string(status) +
                            ", next: " + std::string(nextStatusText(status)) + ")"},
        });
    }
    return rows;
}

Json invoiceDetails(const Json& json, const RecordList& projects) {
    const InvoiceRecord invoice(json);
    const auto hours = invoice.hours();
    const auto deposit = invoice.deposit();
    Json details = {
        {"invoiceDate", formatDisplayDate(invoice.invoiceDate())},
        {"dueDate", formatDisplayDate(invoice.dueDate())},
        {"period", formatDisplayDate(invoice.periodStart()) + " - " + formatDisplayDate(invoice.periodEnd())},
        {"hours", hours ? hoursText(*hours) : std::string(kMissing)},
        {"rate", moneyOrMissing(invoice.rate())},
        {"subtotal", moneyOrMissing(invoice.subtotal())},
        {"deposit", deposit && *deposit > 0 ? Json(depositText(*deposit)) : Json()},
        {"total", moneyOrMissing(invoice.total())},
        {"project", nullptr},
    };
    if (const RecordPtr found = findProject(projects, invoice.projectId())) {
        const ProjectRecord project(found->json());
        details["project"] = {{"name", project.name()},
                              {"client", textOrNull(project.clientName())},
                              {"email", textOrNull(project.clientEmail())},
                              {"address", textOrNull(project.clientAddress())}};
    }
    return details;
}

}  // namespace brindle
