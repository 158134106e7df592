/*
 * Turns a project's entries and the stored invoices into an invoice draft, and picks the number
 * for a new invoice. draftInvoice is the main path: it sets aside the entries not yet invoiced,
 * finds out whether this is the project's first invoice, then runs computeTotals, whose subtotal
 * buildLineItems spreads over the lines, so the totals must come first. The rules read the invoice
 * list through invoiceList, so a stored value of another type counts as no invoices. Invoices with
 * the ignored status neither bill entries nor use up the deposit, yet their numbers stay taken.
 */
#include "invoicing/invoice_calculation.hpp"

#include "core/money.hpp"
#include "core/records.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace brindle {
namespace {

// A quarter has an exact binary form, so a count of entries times this carries no rounding error.
constexpr double kHoursPerEntry = 0.25;

bool isIgnored(const Json& invoice) {
    return InvoiceRecord(invoice).status() == InvoiceStatus::Ignored;
}

// Pads short sequences and never cuts long ones: 7 becomes "007", 1234 stays as it is.
std::string numberWith(std::string_view prefix, std::string_view yearMonth, std::uint64_t sequence) {
    std::string digits = std::to_string(sequence);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return std::string(prefix) + std::string(yearMonth) + "-" + digits;
}

}  // namespace

// Returns a reference to the argument itself when it is an array, so the argument must outlive the
// result; the fallback is static for the same reason.
const Json& invoiceList(const Json& stored) {
    static const Json empty = Json::array();
    return stored.is_array() ? stored : empty;
}

Json invoiceListOf(const RecordList& invoices) {
    Json list = Json::array();
    auto& values = list.get_ref<Json::array_t&>();
    values.reserve(invoices.size());
    for (const auto& invoice : invoices) values.push_back(invoice->json());
    return list;
}

// Only a missing rate or exactly 0 is refused, so a negative rate passes.
bool isCompleteProject(const Json& project) {
    const ProjectRecord fields(project);
    const auto rate = fields.rate();
    return rate && *rate != 0 && fields.clientName() && fields.clientAddress();
}

// One invoice that is not ignored is enough to make an entry billed, even if an ignored one lists
// it too.
InvoicedEntries::InvoicedEntries(const Json& invoices) {
    for (const auto& invoice : invoiceList(invoices)) {
        if (isIgnored(invoice)) continue;
        for (const auto id : InvoiceRecord(invoice).timeEntryIds()) ids_.insert(id);
    }
}

// The ids are gathered before the table is built because its size depends on their number and it
// never grows afterwards.
BillingInvoices::BillingInvoices(const Json& invoices) {
    std::vector<std::pair<std::string_view, const Json*>> listed;
    for (const auto& invoice : invoiceList(invoices)) {
        if (isIgnored(invoice)) continue;
        for (const auto id : InvoiceRecord(invoice).timeEntryIds()) listed.emplace_back(id, &invoice);
    }
    // Three ids ask for 8 slots, none for 2. The extra 2 guarantees a free slot, without which the
    // search in placeOf would not end, and the power of two lets a mask replace the remainder.
    slots_.resize(std::bit_ceil(2 * listed.size() + 2));
    for (const auto& [id, invoice] : listed) {
        const std::size_t hash = std::hash<std::string_view>{}(id);
        Slot& slot = slots_[placeOf(id, hash)];
        if (!slot.invoice) slot = {hash, id, invoice};  // an id listed again keeps its first invoice
    }
}

// Searches slot by slot from the hash's place and wraps at the end: with 8 slots, hash 15 starts
// at 7 and goes on at 0. The hashes are compared first, so texts are compared only when those
// agree.
std::size_t BillingInvoices::placeOf(std::string_view id, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (!slot.invoice || (slot.hash == hash && slot.id == id)) return at;
    }
}

// An id that no invoice bills ends at a free slot, whose null invoice is the answer.
const Json* BillingInvoices::of(std::string_view entryId) const {
    return slots_[placeOf(entryId, std::hash<std::string_view>{}(entryId))].invoice;
}

// Amounts of single entries need not add up to a subtotal: at 17.5 each gives 4.38, ten of them
// 43.80, while computeTotals gives 43.75.
double entryAmount(double rate, int digits) {
    return roundToMinorUnits(kHoursPerEntry * rate, digits);
}

// An invoice counts even when it lists no entries.
bool isFirstInvoice(const Json& invoices, std::string_view projectId) {
    for (const auto& invoice : invoiceList(invoices)) {
        if (InvoiceRecord(invoice).projectId() == projectId && !isIgnored(invoice)) return false;
    }
    return true;
}

// The result is a view, so the entry and the project must stay unchanged while it is used, as
// buildLineItems does with its map keys.
std::string_view descriptionKey(const Record& entry, const Json& project) {
    if (const auto own = TimeEntryRecord(entry).description()) return *own;
    if (const auto fallback = ProjectRecord(project).defaultWorkDescription()) return *fallback;
    return "Professional services";
}

std::vector<LineItem> buildLineItems(const Json& project, std::span<const Record* const> uninvoiced, double subtotal) {
    const double rate = ProjectRecord(project).rate().value_or(0);
    std::vector<LineItem> items;
    std::unordered_map<std::string_view, std::size_t> positions;
    std::vector<std::size_t> counts;
    for (const Record* entry : uninvoiced) {
        const auto key = descriptionKey(*entry, project);
        // For a new key, items.size() is the index of the line about to be appended; a known key
        // keeps its index. items and counts must therefore grow together.
        const auto [found, added] = positions.try_emplace(key, items.size());
        if (added) {
            items.push_back(LineItem{std::string(key), 0, rate, 0});
            counts.push_back(0);
        }
        ++counts[found->second];
    }
    std::vector<double> exactAmounts(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Quarter-hours add up exactly, so the group's hours are its count times 0.25.
        const double hours = static_cast<double>(counts[i]) * kHoursPerEntry;
        items[i].hours = roundToCents(hours);
        exactAmounts[i] = hours * rate;
    }
    // Two lines at 17.5 are exactly 4.375 each. Rounded alone they would print 4.38 twice, a cent
    // over the subtotal of 8.75, so the unrounded amounts are handed over and split together.
    const auto amounts = splitToMinorUnits(subtotal, exactAmounts, currencyMinorDigits(billingOf(project).currency));
    for (std::size_t i = 0; i < items.size(); ++i) items[i].amount = amounts[i];
    return items;
}

// Without a project the rate stays 0, so every amount is 0 and canGenerate is false.
InvoiceTotals computeTotals(const Json* project, std::size_t uninvoicedCount, bool firstInvoice) {
    InvoiceTotals totals;
    totals.totalHours = roundToCents(static_cast<double>(uninvoicedCount) * kHoursPerEntry);
    const BillingSettings billing = project ? billingOf(*project) : BillingSettings{};
    const int digits = currencyMinorDigits(billing.currency);
    if (project) {
        const ProjectRecord fields(*project);
        totals.rate = fields.rate().value_or(0);
        if (firstInvoice) totals.deposit = usableDeposit(fields.deposit(), digits);
    }
    totals.subtotal = roundToMinorUnits(totals.totalHours * totals.rate, digits);
    totals.net = totals.subtotal;
    // The VAT is taken before the deposit comes off, so a deposit lowers the amount payable but
    // not the tax.
    if (billing.vatMode == VatMode::Standard) totals.vat = vatAmountOf(totals.net, billing.vatRate, digits);
    totals.total = roundToMinorUnits(totals.net + totals.vat - totals.deposit, digits);
    // Infinity is above 0, so the comparison alone would let an overflowed total through.
    totals.canGenerate = std::isfinite(totals.total) && totals.total > 0;
    return totals;
}

std::string_view invoicePrefixOf(const Json& project) {
    return ProjectRecord(project).invoicePrefix().value_or("INV-");
}

// With 001 and 003 stored for this prefix and month, the count is 2 but the highest is 3, so the
// next is 004.
std::string nextInvoiceNumber(const Json& invoices, const IssuedNumbers& issued, std::string_view prefix,
                              LocalDate date) {
    const std::string yearMonth = yearMonthText(date);
    std::unordered_set<std::string_view> taken;
    std::uint64_t count = 0;
    std::uint64_t highest = issued.highest(prefix, yearMonth);
    for (const auto& invoice : invoiceList(invoices)) {
        const auto number = InvoiceRecord(invoice).invoiceNumber();
        taken.insert(number);
        if (number.starts_with(prefix)) ++count;
        const auto parts = parseInvoiceNumber(number);
        // The prefix must match exactly here, unlike in the count: a number under "INV-2024-" adds
        // to the count for "INV-" but not to its highest.
        if (parts && parts->prefix == prefix && parts->yearMonth == yearMonth)
            highest = std::max(highest, parts->sequence);
    }
    // Counting alone would give a number again after a deletion, or one that a longer prefix beginning with
    // this one has used: a number once issued, on a stored invoice or on a PDF whose record is gone, is never
    // given again.
    std::uint64_t sequence = std::max(count, highest) + 1;
    // taken holds each stored number as text, whether or not it could be split into parts, so the
    // finished number is checked against it too.
    std::string number = numberWith(prefix, yearMonth, sequence);
    while (taken.contains(number)) number = numberWith(prefix, yearMonth, ++sequence);
    return number;
}

LocalDate dueDateOf(LocalDate invoiceDate, int paymentTermsDays) {
    return plusDays(invoiceDate, paymentTermsDays);
}

// The draft owns its lists but only points to the project and the entry records, which must
// outlive it.
InvoiceDraft draftInvoice(const Json* project, std::vector<PeriodEntry> periodEntries, const Json& invoices) {
    InvoiceDraft draft;
    draft.project = project;
    draft.periodEntries = std::move(periodEntries);
    for (const auto& [entry, invoiced] : draft.periodEntries) {
        if (!invoiced) draft.uninvoiced.push_back(entry);
    }
    if (project) {
        draft.firstInvoice = isFirstInvoice(invoices, ProjectRecord(*project).id());
        draft.billing = billingOf(*project);
    }
    draft.totals = computeTotals(project, draft.uninvoiced.size(), draft.firstInvoice);
    if (project) draft.lineItems = buildLineItems(*project, draft.uninvoiced, draft.totals.subtotal);
    return draft;
}

// The billing settings are checked first, and their refusal hides anything the e-invoice lacks. An
// empty result means that nothing stands in the way; a missing client name is passed on as an
// empty one.
std::optional<std::string> generationRefusal(const InvoiceDraft& draft, const SellerDetails& seller) {
    if (!draft.project) return std::nullopt;
    if (auto refused = billingRefusal(draft.billing)) return refused;
    return eInvoiceMissing(draft.billing, seller, ProjectRecord(*draft.project).clientName().value_or(""));
}

}  // namespace brindle
