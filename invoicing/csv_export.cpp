#include "invoicing/csv_export.hpp"

#include "core/billing.hpp"
#include "core/calendar.hpp"
#include "core/json_text.hpp"
#include "core/money.hpp"
#include "core/records.hpp"
#include "invoicing/invoice_calculation.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace brindle {
namespace {

constexpr std::string_view kEndOfRow = "\r\n";

// With the currency's decimals, cents unless told: what a spreadsheet reads as the same amount the application shows.
void appendNumber(std::string& out, std::optional<double> value, int digits = 2) {
    if (value) out += decimalText(*value, digits);
}

void appendHeader(std::string& out, std::initializer_list<std::string_view> names) {
    bool first = true;
    for (const auto name : names) {
        if (!first) out += ',';
        first = false;
        appendCsvText(out, name);
    }
}

// The billing cells of an invoice row: Currency, Net, VAT Rate, VAT, Language. An invoice made without billing
// settings was billed in US dollars and US English with no VAT on its subtotal.
void appendBillingCells(std::string& out, const Json& json, int digits) {
    const InvoiceRecord invoice(json);
    const BillingSettings billing = billingOf(json);
    out += ',';
    appendCsvText(out, billing.currency);
    out += ',';
    appendNumber(out, invoice.net() ? invoice.net() : invoice.subtotal(), digits);
    out += ',';
    if (billing.vatMode == VatMode::Standard) out += numberText(billing.vatRate);
    out += ',';
    appendNumber(out, invoice.vat().value_or(0), digits);
    out += ',';
    appendCsvText(out, billing.language);
}

// The first project with each id, as findProject takes it.
std::unordered_map<std::string_view, const Json*> projectsById(const RecordList& projects) {
    std::unordered_map<std::string_view, const Json*> byId;
    byId.reserve(projects.size());
    for (const auto& project : projects) byId.try_emplace(ProjectRecord(project->json()).id(), &project->json());
    return byId;
}

const Json* lookUp(const std::unordered_map<std::string_view, const Json*>& byId, std::string_view id) {
    const auto found = byId.find(id);
    return found == byId.end() ? nullptr : found->second;
}

// Sorts rows by day text, then slot, keeping the list order of equal ones. Years of entries share a few
// thousand days, so the days are compared once to rank them, and the rows are sorted by rank and slot.
template <typename Row>
void sortByDayAndSlot(std::vector<Row>& rows) {
    std::unordered_map<std::string_view, std::uint32_t> ranks;
    std::vector<const std::uint32_t*> rankOf;  // each row's, which the map keeps in place
    rankOf.reserve(rows.size());
    for (const auto& row : rows) rankOf.push_back(&ranks.try_emplace(row.day, 0).first->second);
    std::vector<std::string_view> days;
    days.reserve(ranks.size());
    for (const auto& [day, rank] : ranks) days.push_back(day);
    std::ranges::sort(days);
    for (std::uint32_t rank = 0; rank < days.size(); ++rank) ranks[days[rank]] = rank;

    // Rank, slot and list position in one number; slots run from 0 to kSlotsPerDay.
    std::vector<std::uint64_t> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto slot = static_cast<std::uint64_t>(rows[i].slot);
        keys.push_back((std::uint64_t{*rankOf[i]} << 40) | (slot << 32) | i);
    }
    std::ranges::sort(keys);
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (const auto key : keys) sorted.push_back(rows[key & 0xFFFFFFFFu]);
    rows = std::move(sorted);
}

}  // namespace

void appendCsvText(std::string& out, std::string_view text) {
    const bool guarded = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    const bool quoted = text.find_first_of("\",\r\n") != std::string_view::npos;
    if (quoted) out += '"';
    if (guarded) out += '\'';
    if (!quoted) {
        out += text;
        return;
    }
    for (std::size_t from = 0;;) {
        const auto quote = text.find('"', from);
        out.append(text.substr(from, quote == std::string_view::npos ? std::string_view::npos : quote + 1 - from));
        if (quote == std::string_view::npos) break;
        out += '"';
        from = quote + 1;
    }
    out += '"';
}

std::string timeEntriesCsv(const RecordList& projects, const RecordList& entries, const Json& invoices) {
    const auto projectOf = projectsById(projects);
    const BillingInvoices billing(invoices);

    // Everything a row needs is looked up in list order, where the records lie close together; the sorted
    // rows are then written from these views alone.
    struct Row {
        std::string_view day;
        int slot;  // kSlotsPerDay when the entry has no valid slot
        std::string_view description;
        const Json* project;
        const Json* invoice;
    };
    std::vector<Row> rows;
    rows.reserve(entries.size());
    for (const auto& record : entries) {
        const TimeEntryRecord entry(*record);
        rows.push_back({entry.day(), entry.timeSlot().value_or(kSlotsPerDay), entry.description().value_or(""),
                        lookUp(projectOf, entry.projectId()), billing.of(entry.id())});
    }
    sortByDayAndSlot(rows);

    // A project's or an invoice's cells are the same on each of its rows, and rounding to cents is dear:
    // each is made once.
    std::unordered_map<const Json*, std::string> projectCells;
    std::unordered_map<const Json*, std::string> invoiceCells;
    std::map<std::pair<double, int>, std::string> rateCells;
    struct Currency {
        std::string code;
        int digits = 2;
    };
    std::unordered_map<const Json*, Currency> currencyCells;
    const auto cached = [](auto& cache, const auto& key, const auto& make) -> const auto& {
        auto [cell, made] = cache.try_emplace(key);
        if (made) make(cell->second);
        return cell->second;
    };

    // Entries of projects and invoices that never set billing settings keep the columns they always had.
    const bool currencyColumn =
        std::ranges::any_of(projects, [](const auto& p) { return hasBillingFields(p->json()); }) ||
        std::ranges::any_of(invoiceList(invoices), hasBillingFields);

    std::string out(kCsvByteOrderMark);
    out.reserve(out.size() + 100 * (rows.size() + 1));
    appendHeader(out, {"Date", "Start", "End", "Hours", "Project", "Description", "Invoice", "Rate", "Amount"});
    if (currencyColumn) out += ",Currency";
    out += kEndOfRow;
    for (const auto& row : rows) {
        appendCsvText(out, row.day);
        out += ',';
        // The last quarter of a day ends at 24:00, so that End minus Start is its quarter-hour.
        if (row.slot < kSlotsPerDay) out += slotLabel(row.slot);
        out += ',';
        if (row.slot < kSlotsPerDay) out += slotLabel(row.slot + 1);
        out += ",0.25,";
        if (row.project) {
            out += cached(projectCells, row.project,
                          [&](std::string& cell) { appendCsvText(cell, ProjectRecord(*row.project).name()); });
        }
        out += ',';
        appendCsvText(out, row.description);
        out += ',';
        if (row.invoice) {
            out += cached(invoiceCells, row.invoice,
                          [&](std::string& cell) { appendCsvText(cell, InvoiceRecord(*row.invoice).invoiceNumber()); });
        }
        out += ',';
        const std::optional<double> invoiceRate = row.invoice ? InvoiceRecord(*row.invoice).rate() : std::nullopt;
        const double rate = invoiceRate   ? *invoiceRate
                            : row.project ? ProjectRecord(*row.project).rate().value_or(0)
                                          : 0;
        // An entry is billed in its invoice's currency, else in its project's.
        const Json* billedBy = row.invoice ? row.invoice : row.project;
        const Currency* currency = billedBy ? &cached(currencyCells, billedBy,
                                                      [&](Currency& cell) {
                                                          cell.code = billingOf(*billedBy).currency;
                                                          cell.digits = currencyMinorDigits(cell.code);
                                                      })
                                            : nullptr;
        if (rate != 0) {
            const int digits = currency ? currency->digits : 2;
            out += cached(rateCells, std::pair(rate, digits), [&](std::string& cell) {
                appendNumber(cell, rate, digits);
                cell += ',';
                appendNumber(cell, entryAmount(rate, digits), digits);
            });
        } else {
            out += ',';
        }
        if (currencyColumn) {
            out += ',';
            if (currency) appendCsvText(out, currency->code);
        }
        out += kEndOfRow;
    }
    return out;
}

std::string invoicesCsv(const RecordList& projects, const Json& invoices) {
    const auto projectOf = projectsById(projects);
    // A list of invoices made without billing settings keeps the columns it always had.
    const bool billingColumns = std::ranges::any_of(invoiceList(invoices), hasBillingFields);
    std::string out(kCsvByteOrderMark);
    appendHeader(out, {"Number", "Project", "Client", "Invoice Date", "Due Date", "Period Start", "Period End", "Hours",
                       "Rate", "Subtotal", "Deposit", "Total", "Status"});
    if (billingColumns) {
        out += ',';
        appendHeader(out, {"Currency", "Net", "VAT Rate", "VAT", "Language"});
    }
    out += kEndOfRow;
    for (const auto& json : invoiceList(invoices)) {
        const InvoiceRecord invoice(json);
        const Json* project = lookUp(projectOf, invoice.projectId());
        appendCsvText(out, invoice.invoiceNumber());
        out += ',';
        if (project) appendCsvText(out, ProjectRecord(*project).name());
        out += ',';
        if (project) appendCsvText(out, ProjectRecord(*project).clientName().value_or(""));
        for (const auto day : {invoice.invoiceDate(), invoice.dueDate(), invoice.periodStart(), invoice.periodEnd()}) {
            out += ',';
            appendCsvText(out, day);
        }
        out += ',';
        appendNumber(out, invoice.hours());
        const int digits = currencyMinorDigits(billingOf(json).currency);
        for (const auto amount : {invoice.rate(), invoice.subtotal(), invoice.deposit(), invoice.total()}) {
            out += ',';
            appendNumber(out, amount, digits);
        }
        out += ',';
        appendCsvText(out, invoice.statusText());
        if (billingColumns) appendBillingCells(out, json, digits);
        out += kEndOfRow;
    }
    return out;
}

}  // namespace brindle
