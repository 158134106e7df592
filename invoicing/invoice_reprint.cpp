/*
 * Converts between an invoice's JSON record and the data its PDF is drawn from. printedMembers and
 * eInvoiceMembers give the members to store; reprintData reads a record back and fills what it
 * lacks from today's project, entries, header and seller. The stored* helpers treat a member of
 * the wrong type like a missing one, and that absence is what sets off the fallbacks. The names
 * written and read must therefore stay the same, or a stored value is silently replaced by
 * today's.
 */
#include "invoicing/invoice_reprint.hpp"

#include "core/records.hpp"
#include "invoicing/invoice_calculation.hpp"

#include <charconv>
#include <utility>
#include <vector>

namespace brindle {
namespace {

// An empty string counts as stored: a record with "clientAddress" set to "" prints no address,
// whatever the project says today.
std::optional<std::string> storedText(const Json& invoice, std::string_view name) {
    const auto found = invoice.find(name);
    if (found == invoice.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

double storedNumber(const Json& invoice, std::string_view name) {
    const auto found = invoice.find(name);
    return found != invoice.end() && found->is_number() ? found->get<double>() : 0;
}

// One item that is not an object discards the whole list, so that the lines are rebuilt together
// rather than printed in part. An empty array is a valid list with no lines.
std::optional<std::vector<LineItem>> storedLineItems(const Json& invoice) {
    const auto found = invoice.find("lineItems");
    if (found == invoice.end() || !found->is_array()) return std::nullopt;
    std::vector<LineItem> items;
    for (const Json& item : *found) {
        if (!item.is_object()) return std::nullopt;
        items.push_back({storedText(item, "description").value_or(""), storedNumber(item, "hours"),
                         storedNumber(item, "rate"), storedNumber(item, "amount")});
    }
    return items;
}

SellerDetails storedSeller(const Json& invoice) {
    SellerDetails seller;
    // Each entry pairs a record key with a pointer to the SellerDetails field it fills, so a new
    // entry is read here without further code.
    for (const SellerMember& member : kSellerMembers) {
        seller.*member.field = storedText(invoice, member.recordKey).value_or("");
    }
    return seller;
}

}  // namespace

Json eInvoiceMembers(const BillingSettings& billing, const SellerDetails& seller) {
    if (!billing.eInvoice) return Json::object();
    Json members = {
        {"eInvoice", true},
        {"buyerCountryCode", billing.buyerCountryCode},
        {"buyerReference", billing.buyerReference},
    };
    for (const SellerMember& member : kSellerMembers) {
        if (member.eInvoiceOnly) members[member.recordKey] = seller.*member.field;
    }
    return members;
}

std::optional<std::int64_t> issuedAtMs(std::string_view invoiceId) {
    std::int64_t ms = 0;
    const char* end = invoiceId.data() + invoiceId.size();
    // from_chars skips no leading space and stops at the first character that is no digit, so
    // "1743415200000x" parses but leaves `last` short of the end. Twenty nines overflow and come
    // back as an error.
    const auto [last, error] = std::from_chars(invoiceId.data(), end, ms);
    if (invoiceId.empty() || error != std::errc{} || last != end) return std::nullopt;
    return ms;
}

Json printedMembers(const InvoiceDocumentData& data) {
    Json items = Json::array();
    for (const LineItem& item : data.lineItems) {
        items.push_back(
            {{"description", item.description}, {"hours", item.hours}, {"rate", item.rate}, {"amount", item.amount}});
    }
    return {{"projectName", data.projectName}, {"lineItems", std::move(items)}};
}

std::expected<InvoiceDocumentData, std::string> reprintData(const Json& invoice, const ReprintSources& today) {
    auto projectName = storedText(invoice, "projectName");
    auto lineItems = storedLineItems(invoice);
    // Past this check the project is present whenever the name or the lines are missing, which the
    // two dereferences below rely on.
    if ((!projectName || !lineItems) && !today.project) return std::unexpected(std::string(kReprintNeedsProject));
    const InvoiceRecord record(invoice);
    std::optional<ProjectRecord> project;
    // value_or evaluates its argument even when the record has the client's name, so fromProject
    // is called without a project too and must then give an empty string.
    if (today.project) project.emplace(*today.project);
    // Only a record that keeps all it printed lacks its project here, and it keeps its client too.
    const auto fromProject = [&](auto member) { return project ? std::string(member(*project).value_or("")) : ""; };
    if (!projectName) projectName = std::string(project->name());
    if (!lineItems) lineItems = buildLineItems(*today.project, today.entries, record.subtotal().value_or(0));
    // Either key is enough, even with empty text, to take the whole seller from the record, so
    // that stored details are not mixed with today's.
    const bool sellerStored = invoice.contains("sellerVatId") || invoice.contains("sellerTaxNumber");
    // Amounts missing from the record become 0. An id that is no number leaves createdMs empty,
    // and the PDF writer then uses its clock.
    return InvoiceDocumentData{
        .invoiceNumber = std::string(record.invoiceNumber()),
        .invoiceDate = std::string(record.invoiceDate()),
        .dueDate = std::string(record.dueDate()),
        .periodStart = std::string(record.periodStart()),
        .periodEnd = std::string(record.periodEnd()),
        .projectName = std::move(*projectName),
        .clientName = storedText(invoice, "clientName").value_or(fromProject([](const ProjectRecord& p) {
            return p.clientName();
        })),
        .clientAddress = storedText(invoice, "clientAddress").value_or(fromProject([](const ProjectRecord& p) {
            return p.clientAddress();
        })),
        .headerBlock = storedText(invoice, "headerBlock").value_or(today.headerBlock),
        .lineItems = std::move(*lineItems),
        .subtotal = record.subtotal().value_or(0),
        .deposit = record.deposit().value_or(0),
        .total = record.total().value_or(0),
        // An invoice keeps the billing settings it was made with; one without them was made with the defaults.
        .billing = billingOf(invoice),
        .vatAmount = record.vat().value_or(0),
        .seller = sellerStored ? storedSeller(invoice) : today.seller,
        .createdMs = issuedAtMs(record.id()),
    };
}

}  // namespace brindle
