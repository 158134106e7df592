#pragma once
// The rules that turn a project's uninvoiced time into an invoice: which entries are billed, how they
// become line items, the totals with the deposit, and the invoice's number and dates. Records are read
// as stored and never changed here.

#include "core/billing.hpp"
#include "core/calendar.hpp"
#include "core/issued_numbers.hpp"
#include "core/json.hpp"
#include "core/record_list.hpp"
#include "invoicing/invoice_document_data.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace brindle {

// The stored invoice list, or an empty one when the stored value is no array.
[[nodiscard]] const Json& invoiceList(const Json& stored);
// The records' values as one list, for the rules below, which read the list as a whole.
[[nodiscard]] Json invoiceListOf(const RecordList& invoices);

// Rate present and not 0, client name and client address present and not empty (blanks count).
[[nodiscard]] bool isCompleteProject(const Json& project);

// The entry ids that invoices bill: those listed by every invoice whose status is not "ignored".
// Holds views into `invoices`, which must stay unchanged while this is used.
class InvoicedEntries {
public:
    explicit InvoicedEntries(const Json& invoices);
    [[nodiscard]] bool contains(std::string_view entryId) const { return ids_.contains(entryId); }

private:
    std::unordered_set<std::string_view> ids_;
};

// The invoice that bills each entry: the first in list order whose status is not "ignored" and that lists
// the entry's id. Holds views into `invoices`, which must stay unchanged while this is used.
//
// An export asks this for every one of years of entries, in an order unrelated to the invoices, so the ids are
// kept in one open-addressed table of their hashes: a question costs the hash of the id, a slot or two of the
// table, and one comparison of texts, with the hash alike, to confirm the id.
class BillingInvoices {
public:
    explicit BillingInvoices(const Json& invoices);
    // Null when no such invoice lists the entry.
    [[nodiscard]] const Json* of(std::string_view entryId) const;

private:
    struct Slot {
        std::size_t hash = 0;
        std::string_view id;
        const Json* invoice = nullptr;  // null in a free slot
    };
    // The slot that holds the id, or the free one where it would go.
    [[nodiscard]] std::size_t placeOf(std::string_view id, std::size_t hash) const;

    std::vector<Slot> slots_;  // a power of two, at most half of them taken
};

// What one entry bills at `rate`: its quarter-hour times the rate, rounded to the currency's minor unit of `digits`
// decimals as a line amount is.
[[nodiscard]] double entryAmount(double rate, int digits = 2);

// No invoice of the project has a status other than "ignored".
[[nodiscard]] bool isFirstInvoice(const Json& invoices, std::string_view projectId);

// The entry's description, else the project's default, else "Professional services".
[[nodiscard]] std::string_view descriptionKey(const Record& entry, const Json& project);

// One line per description key, in the order the keys first occur; hours rounded to cents, and amounts in
// whole minor units of the project's currency that add up to `subtotal` (see splitToMinorUnits), so a reader
// can add up what is printed.
[[nodiscard]] std::vector<LineItem> buildLineItems(const Json& project, std::span<const Record* const> uninvoiced,
                                                   double subtotal);

// Amounts in the minor unit of the project's currency.
struct InvoiceTotals {
    double totalHours = 0;
    double rate = 0;
    double subtotal = 0;  // from the total hours, not the sum of the line amounts
    double deposit = 0;   // the project's usable deposit on its first invoice, else 0
    double net = 0;       // what the VAT is charged on: the subtotal
    double vat = 0;       // net × rate, rounded once; 0 unless the project charges standard VAT
    double total = 0;     // net + VAT − deposit: the amount payable
    // The total is above 0; a total too large to be a number never is.
    bool canGenerate = false;
};

// `project` is null when none is selected.
[[nodiscard]] InvoiceTotals computeTotals(const Json* project, std::size_t uninvoicedCount, bool firstInvoice);

// The project's invoice prefix, or "INV-".
[[nodiscard]] std::string_view invoicePrefixOf(const Json& project);

// prefix + YYYYMM + "-" + a sequence of at least three digits: one more than the invoices whose number
// begins with the prefix, but above every sequence issued with this exact prefix and month (in `issued` or
// on a stored invoice), and past any number an invoice carries already.
[[nodiscard]] std::string nextInvoiceNumber(const Json& invoices, const IssuedNumbers& issued, std::string_view prefix,
                                            LocalDate date);

// `paymentTermsDays` calendar days later.
[[nodiscard]] LocalDate dueDateOf(LocalDate invoiceDate, int paymentTermsDays = kDefaultPaymentTermsDays);

// A period entry: one of the project's entries in the period, in stored order, with its invoiced state.
struct PeriodEntry {
    const Record* entry = nullptr;
    bool invoiced = false;
};

// Everything the Create Invoice tab derives from a project and a period.
struct InvoiceDraft {
    const Json* project = nullptr;
    std::vector<PeriodEntry> periodEntries;
    std::vector<const Record*> uninvoiced;
    std::vector<LineItem> lineItems;
    InvoiceTotals totals;
    BillingSettings billing;  // the project's, or the defaults without one
    bool firstInvoice = true;
};

// `periodEntries` are the project's entries in the period, in stored order, with their invoiced state;
// no project has none.
[[nodiscard]] InvoiceDraft draftInvoice(const Json* project, std::vector<PeriodEntry> periodEntries,
                                        const Json& invoices);

// What stops the draft's generation for its billing settings, as the user is told it: reverse charge without the
// client's VAT ID, or what its e-invoice lacks. Nothing without a project.
[[nodiscard]] std::optional<std::string> generationRefusal(const InvoiceDraft& draft, const SellerDetails& seller);

}  // namespace brindle
