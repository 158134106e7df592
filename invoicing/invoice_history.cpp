/*
 * Turns stored invoices and the project list into display texts: one row of formatted texts per
 * invoice for the history table, and a fuller set for one opened invoice. HistoryRows runs
 * historyRows once in its constructor, derives the width candidates from the finished rows, and
 * afterwards only copies ranges out of what it holds. The candidates are read back from the rows
 * by key, so a column renamed in historyRows has to be renamed in widestTexts as well.
 */
#include "invoicing/invoice_history.hpp"

#include "core/money.hpp"
#include "core/records.hpp"
#include "core/text_limits.hpp"
#include "invoicing/amount_texts.hpp"
#include "invoicing/display_date.hpp"
#include "invoicing/invoice_calculation.hpp"
#include "invoicing/invoice_document_data.hpp"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace brindle {
namespace {

constexpr std::string_view kMissing = "—";

// Only an absent amount gives the dash; a stored zero is formatted as money.
std::string moneyOrMissing(std::optional<double> amount, std::string_view currency) {
    return amount ? amountIn(*amount, currency) : std::string(kMissing);
}

// An absent text becomes a JSON null, so it stays distinct from a text that is there.
Json textOrNull(std::optional<std::string_view> text, std::size_t most) {
    return text ? Json(shownText(*text, most)) : Json();
}

// Keeps the tone within a fixed set: "paid" gives "paid", while "Paid" or an empty text gives
// "other". The result can point into `stored`, so that text has to outlive it.
std::string_view toneOf(std::string_view stored) {
    return parseInvoiceStatus(stored) ? stored : "other";
}

// Characters rather than bytes, so a column of accented or non-Latin text is not taken for the widest by its
// encoding alone.
std::size_t characters(std::string_view text) {
    // UTF-8 continuation bytes have the form 10xxxxxx; leaving them out counts one byte per code
    // point, so "é" (0xC3 0xA9) counts as one.
    return static_cast<std::size_t>(std::ranges::count_if(text, [](char c) { return (c & 0xC0) != 0x80; }));
}

// The `most` longest of `texts`, longest first.
Json longest(std::vector<std::string> texts, std::size_t most) {
    // Stable, so texts of equal length keep the order they came in and the same rows give the same
    // list.
    std::ranges::stable_sort(texts,
                             [](const std::string& a, const std::string& b) { return characters(a) > characters(b); });
    // Guarded because resize would pad a shorter list with empty texts.
    if (texts.size() > most) texts.resize(most);
    return texts;
}

// Texts that differ only in their digits take about the same width, so one of each shape stands for all.
class Shapes {
public:
    // The key is the text with 1 to 9 turned into 0: "$12.50" and "$98.00" share the shape
    // "$00.00". try_emplace leaves an existing entry alone, so the first text of a shape is the
    // one kept.
    void add(const std::string& text) {
        std::string shape = text;
        std::ranges::replace_if(
            shape, [](char c) { return c >= '1' && c <= '9'; }, '0');
        byShape_.try_emplace(std::move(shape), text);
    }
    // Gives the kept texts in the order of their shapes, not of their arrival.
    [[nodiscard]] std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (const auto& [shape, text] : byShape_) all.push_back(text);
        return all;
    }

private:
    std::map<std::string, std::string> byShape_;
};

// For each column, the texts among all rows that could be its widest drawn; the page's font decides which.
Json widestTexts(const Json& rows) {
    // Texts made mostly of digits collapse by shape; project names and statuses are only freed of
    // exact duplicates.
    Shapes numbers;
    Shapes dates;
    Shapes amounts;
    std::set<std::string> projects;
    std::set<std::string> statuses;
    for (const Json& row : rows) {
        // get_ref borrows the string inside the row and throws if the value is not a string, so
        // these keys must stay texts.
        numbers.add(row["number"].get_ref<const std::string&>());
        dates.add(row["date"].get_ref<const std::string&>());
        amounts.add(row["amount"].get_ref<const std::string&>());
        projects.insert(row["project"].get<std::string>());
        statuses.insert(row["status"].get<std::string>());
    }
    // Dates and amounts go out uncapped and in shape order; the other three columns hold freer
    // text and are cut to their longest few.
    return {{"number", longest(numbers.texts(), 10)},
            {"project", longest({projects.begin(), projects.end()}, 5)},
            {"date", dates.texts()},
            {"amount", amounts.texts()},
            {"status", longest({statuses.begin(), statuses.end()}, 10)}};
}

}  // namespace

// Hands the parse result on as it is, so what follows an unknown text is decided in
// nextInvoiceStatus.
std::string_view nextStatusText(std::string_view stored) {
    return invoiceStatusText(nextInvoiceStatus(parseInvoiceStatus(stored)));
}

// Starts from an empty array, so no invoices give [] and not null.
Json historyRows(const Json& invoices, const RecordList& projects) {
    Json rows = Json::array();
    for (const auto& json : invoiceList(invoices)) {
        const InvoiceRecord invoice(json);
        const RecordPtr project = findProject(projects, invoice.projectId());
        // An unknown status is still shown as stored; only the tone and the tooltip's next step
        // depend on parsing it.
        const auto status = invoice.statusText();
        rows.push_back({
            {"id", invoice.id()},
            {"number", shownText(invoice.invoiceNumber(), kInvoiceNumberCharacters)},
            {"project",
             project ? shownText(ProjectRecord(project->json()).name(), kShortTextCharacters) : "Unknown Project"},
            {"date", formatDisplayDate(invoice.invoiceDate())},
            {"amount", moneyOrMissing(invoice.total(), billingOf(json).currency)},
            {"status", status},
            {"tone", toneOf(status)},
            {"tooltip", "Click to change status (currently: " + std::string(status) +
                            ", next: " + std::string(nextStatusText(status)) + ")"},
        });
    }
    return rows;
}

// Members are initialized in the order of their declaration, and widestTexts reads rows_, so rows_
// must stay declared before widest_.
HistoryRows::HistoryRows(const Json& invoices, const RecordList& projects)
    : rows_(historyRows(invoices, projects)), widest_(widestTexts(rows_)) {}

// The reported `from` is clamped just as in `rows`, so it names the place of the first row
// returned: with 300 rows, view(1000, 5) reports 300 and no rows.
Json HistoryRows::view(std::size_t from, std::size_t count) const {
    return {{"count", rows_.size()},
            {"from", std::min(from, rows_.size())},
            {"rows", rows(from, count)},
            {"widest", widest_}};
}

Json HistoryRows::rows(std::size_t from, std::size_t count) const {
    Json lines = Json::array();
    const std::size_t first = std::min(from, rows_.size());
    // Cuts `count` to what is left instead of adding first, as a huge count could wrap. With 300
    // rows, from 298 and count 5 end at 298 + min(5, 2) = 300.
    const std::size_t end = first + std::min(count, rows_.size() - first);
    for (std::size_t i = first; i < end; ++i) lines.push_back(rows_[i]);
    return lines;
}

Json invoiceDetails(const Json& json, const RecordList& projects) {
    const InvoiceRecord invoice(json);
    const auto hours = invoice.hours();
    const auto deposit = invoice.deposit();
    // An invoice stores its billing settings under the project's names for them.
    const BillingSettings billing = billingOf(json);
    const std::string& currency = billing.currency;
    Json details = {
        {"invoiceDate", formatDisplayDate(invoice.invoiceDate())},
        {"dueDate", formatDisplayDate(invoice.dueDate())},
        {"period", formatDisplayDate(invoice.periodStart()) + " - " + formatDisplayDate(invoice.periodEnd())},
        {"hours", hours ? hoursText(*hours) : std::string(kMissing)},
        {"rate", moneyOrMissing(invoice.rate(), currency)},
        {"subtotal", moneyOrMissing(invoice.subtotal(), currency)},
        {"deposit", deposit && *deposit > 0 ? Json(deductedIn(*deposit, currency)) : Json()},
        {"total", moneyOrMissing(invoice.total(), currency)},
        {"project", nullptr},
    };
    // Without billing fields neither key appears. With them `vat` is present in any case, null
    // when vatLine gives no line.
    if (hasBillingFields(json)) {
        details["currency"] = currency;
        const auto vat = vatLine(billing, invoice.vat().value_or(0));
        details["vat"] = vat ? Json(*vat) : Json();
    }
    // Only an e-invoice keeps what its XML needs, so only its row offers the export.
    if (billing.eInvoice) details["eInvoice"] = true;
    // Replaces the null set above, which stays when the id matches no project.
    if (const RecordPtr found = findProject(projects, invoice.projectId())) {
        const ProjectRecord project(found->json());
        details["project"] = {{"name", shownText(project.name(), kShortTextCharacters)},
                              {"client", textOrNull(project.clientName(), kShortTextCharacters)},
                              {"email", textOrNull(project.clientEmail(), kShortTextCharacters)},
                              {"address", textOrNull(project.clientAddress(), kMaxTextCharacters)}};
    }
    return details;
}

}  // namespace brindle
