#include "invoicing/invoice_methods.hpp"

#include "core/records.hpp"
#include "core/utf8.hpp"
#include "invoicing/invoice_history.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace brindle {
namespace {

// Enough rows for any window the entries table scrolls to, and never a reply that grows with the data.
constexpr double kMostRowsPerCall = 500;

// A date field holds a Day or nothing; any other text would be compared with the entries' days as it is.
std::expected<std::string, std::string> dayOrEmpty(const Json& params, std::string_view name) {
    auto text = Params(params).string(name);
    if (!text) return std::unexpected(text.error());
    if (!text->empty() && !parseDay(*text)) {
        return std::unexpected("invalid args: `" + std::string(name) + "` must be a YYYY-MM-DD date or empty");
    }
    return text;
}

std::expected<InvoicePeriod, std::string> periodOf(const Json& params) {
    auto projectId = Params(params).optionalString("projectId", kShortTextCharacters);
    if (!projectId) return std::unexpected(projectId.error());
    auto start = dayOrEmpty(params, "periodStart");
    if (!start) return std::unexpected(start.error());
    auto end = dayOrEmpty(params, "periodEnd");
    if (!end) return std::unexpected(end.error());
    return InvoicePeriod{std::move(*projectId), std::move(*start), std::move(*end)};
}

// What a call that writes a file answers: its path, or why nothing was written.
Json savedFileReply(const GenerateOutcome& outcome) {
    if (!outcome.filePath) return Json{{"success", false}, {"error", outcome.error}};
    return Json{{"success", true}, {"filePath", *outcome.filePath}};
}

// Rows the history gets with each whole view: more than fill the window, so a short history needs no other call.
constexpr std::size_t kHistoryFirstRows = 100;

// The history's rows, kept while the invoice list and the project records are the ones they were built from:
// the page asks for them a range at a time, and each range must not format every invoice again.
class KeptHistory {
public:
    const HistoryRows& of(const InvoiceManager& manager) {
        if (!rows_ || version_ != manager.invoicesVersion() || projects_ != manager.projects()) {
            rows_.emplace(manager.invoices(), manager.projects());
            version_ = manager.invoicesVersion();
            projects_ = manager.projects();
        }
        return *rows_;
    }

private:
    std::optional<HistoryRows> rows_;
    std::uint64_t version_ = 0;
    // Records never change, so the same pointers are the same projects; holding them keeps the pointers from
    // being reused for others.
    RecordList projects_;
};

// The range a whole view carries: {from, count} when the page names the rows it shows, else the first rows.
std::expected<RowRange, std::string> viewRange(const Json& params) {
    if (!params.contains("from")) return RowRange{0, kHistoryFirstRows};
    return Params(params).rowRange(kMostRowsPerCall);
}

// The invoice a history row names: its `id` and, when the page gives it, its `index` in the list, which tells
// apart invoices that share an id or have none.
struct RowRef {
    std::string id;
    std::optional<std::size_t> index;
};

std::expected<RowRef, std::string> rowRefOf(const Json& params) {
    auto id = Params(params).string("id", kShortTextCharacters);
    if (!id) return std::unexpected(id.error());
    if (!params.contains("index")) return RowRef{std::move(*id), std::nullopt};
    const auto index = Params(params).wholeNumber("index", 1e15);
    if (!index) return std::unexpected(index.error());
    return RowRef{std::move(*id), *index};
}

// The seller's details as typed, each trimmed: the VAT ID and tax number always given, the e-invoice details
// optional; the country code and IBAN refused with the message shown beside their field.
std::expected<SellerDetails, std::string> sellerDetailsParams(const Json& params) {
    SellerDetails details;
    for (const SellerMember& member : kSellerMembers) {
        if (member.eInvoiceOnly) {
            auto text = Params(params).optionalString(member.key, kShortTextCharacters);
            if (!text) return std::unexpected(text.error());
            details.*member.field = trimmed(text->value_or(""));
        } else {
            auto text = Params(params).string(member.key, kShortTextCharacters);
            if (!text) return std::unexpected(text.error());
            details.*member.field = trimmed(*text);
        }
    }
    auto country = checkedCountryCode(details.countryCode);
    if (!country) return std::unexpected(country.error());
    details.countryCode = std::move(*country);
    auto iban = checkedIban(details.iban);
    if (!iban) return std::unexpected(iban.error());
    details.iban = std::move(*iban);
    return details;
}

// Registers a history call on one invoice, named by a RowRef, that answers with the whole view afterwards.
template <typename Change>
void addHistoryChange(MethodTable& methods, std::string name, InvoiceManager& manager,
                      std::shared_ptr<KeptHistory> kept, Change change) {
    methods.add(std::move(name), [&manager, kept, change](const Json& params, Reply reply) {
        const auto row = rowRefOf(params);
        if (!row) return reply(std::unexpected(row.error()));
        const auto range = viewRange(params);
        if (!range) return reply(std::unexpected(range.error()));
        change(*row);
        reply(kept->of(manager).view(range->from, range->count));
    });
}

// The history's calls and the header block's.
void addHistoryMethods(MethodTable& methods, InvoiceManager& manager) {
    auto kept = std::make_shared<KeptHistory>();
    methods.add("invoice.history", [&manager, kept](const Json& params, Reply reply) {
        const auto range = viewRange(params);
        if (!range) return reply(std::unexpected(range.error()));
        reply(kept->of(manager).view(range->from, range->count));
    });
    methods.add("invoice.historyRows", [&manager, kept](const Json& params, Reply reply) {
        const auto range = Params(params).rowRange(kMostRowsPerCall);
        if (!range) return reply(std::unexpected(range.error()));
        reply(kept->of(manager).rows(range->from, range->count));
    });
    methods.add("invoice.details", [&manager](const Json& params, Reply reply) {
        const auto row = rowRefOf(params);
        if (!row) return reply(std::unexpected(row.error()));
        const Json* invoice = manager.invoiceAt(row->id, row->index);
        reply(invoice ? invoiceDetails(*invoice, manager.projects()) : Json());
    });
    addHistoryChange(methods, "invoice.advanceStatus", manager, kept, [&manager](const RowRef& row) {
        if (const Json* invoice = manager.invoiceAt(row.id, row.index)) {
            manager.onInvoiceStatusChange(row.id, nextStatusText(InvoiceRecord(*invoice).statusText()), row.index);
        }
    });
    addHistoryChange(methods, "invoice.delete", manager, kept,
                     [&manager](const RowRef& row) { manager.onInvoiceDelete(row.id, row.index); });
    methods.add("invoice.savePdfAgain", [&manager](const Json& params, Reply reply) {
        const auto row = rowRefOf(params);
        if (!row) return reply(std::unexpected(row.error()));
        manager.savePdfAgain(row->id, row->index,
                             [reply = std::move(reply)](GenerateOutcome outcome) { reply(savedFileReply(outcome)); });
    });
    methods.add("invoice.setHeaderBlock", [&manager](const Json& params, Reply reply) {
        auto text = Params(params).string("text");
        if (!text) return reply(std::unexpected(text.error()));
        manager.setHeaderBlock(std::move(*text));
        reply(Json::object());
    });
    methods.add("invoice.sellerDetails",
                [&manager](const Json&, Reply reply) { reply(sellerDetailsJson(manager.sellerDetails())); });
    methods.add("invoice.setSellerDetails", [&manager](const Json& params, Reply reply) {
        auto details = sellerDetailsParams(params);
        if (!details) return reply(std::unexpected(details.error()));
        manager.setSellerDetails(*details);
        reply(Json::object());
    });
}

}  // namespace

void addEInvoiceMethods(MethodTable& methods, EInvoiceExport& exporter) {
    methods.add("invoice.exportEInvoiceXml", [&exporter](const Json& params, Reply reply) {
        const auto row = rowRefOf(params);
        if (!row) return reply(std::unexpected(row.error()));
        exporter.run(row->id, row->index,
                     [reply = std::move(reply)](GenerateOutcome outcome) { reply(savedFileReply(outcome)); });
    });
}

void addInvoiceMethods(MethodTable& methods, InvoiceManager& manager) {
    methods.add("invoice.open", [&manager](const Json&, Reply reply) {
        manager.open();
        reply(Json{{"today", manager.today()}, {"headerBlock", manager.headerBlock()}});
    });
    methods.add("invoice.createView", [&manager](const Json& params, Reply reply) {
        const auto period = periodOf(params);
        if (!period) return reply(std::unexpected(period.error()));
        reply(manager.createView(*period));
    });
    methods.add("invoice.periodRows", [&manager](const Json& params, Reply reply) {
        const auto period = periodOf(params);
        if (!period) return reply(std::unexpected(period.error()));
        const auto range = Params(params).rowRange(kMostRowsPerCall);
        if (!range) return reply(std::unexpected(range.error()));
        reply(manager.periodRows(*period, range->from, range->count));
    });
    methods.add("invoice.generate", [&manager](const Json& params, Reply reply) {
        const auto period = periodOf(params);
        if (!period) return reply(std::unexpected(period.error()));
        manager.generate(*period, [&manager, reply = std::move(reply)](GenerateOutcome outcome) {
            Json answer = savedFileReply(outcome);
            if (outcome.filePath) answer["today"] = manager.today();
            reply(std::move(answer));
        });
    });
    addHistoryMethods(methods, manager);
}

}  // namespace brindle
