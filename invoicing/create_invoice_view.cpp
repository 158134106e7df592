/*
 * Turns an invoice draft into the JSON that the page draws, with amounts, hours and dates already
 * formatted as text. createInvoiceView decides which panels show and fills them through the
 * helpers above it; a hidden panel is null, so its key is still there. The keys that concern
 * billing settings are the exception: they are added only for a project that has such settings.
 * periodRowsView serves both the first rows and later ranges, which keeps their shape the same.
 */
#include "invoicing/create_invoice_view.hpp"

#include "core/money.hpp"
#include "core/records.hpp"
#include "core/text_limits.hpp"
#include "invoicing/amount_texts.hpp"
#include "invoicing/display_date.hpp"

#include <algorithm>

namespace brindle {
namespace {

// The suffix is added after shownText has applied its limit, so it does not count towards it.
// Starting from an array makes an empty list come out as [] and not as null.
Json projectChoices(const RecordList& projects) {
    Json choices = Json::array();
    for (const auto& record : projects) {
        const ProjectRecord project(record->json());
        std::string label = shownText(project.name(), kShortTextCharacters);
        if (!isCompleteProject(record->json())) label += " (Incomplete)";
        choices.push_back({{"id", project.id()}, {"label", std::move(label)}});
    }
    return choices;
}

// An entry without a valid slot gets an empty time, not a missing key.
Json periodRow(const PeriodEntry& row, const Json& project) {
    const TimeEntryRecord entry(*row.entry);
    const auto slot = entry.timeSlot();
    return {{"invoiced", row.invoiced},
            {"date", formatDisplayDate(entry.day())},
            {"time", slot ? slotLabel(*slot) : ""},
            {"description", shownText(descriptionKey(*row.entry, project), kDescriptionCharacters)}};
}

// Needs a draft with a project, since it reads the project without a check; the caller asks for a
// summary only when there is one.
Json summary(const InvoiceDraft& draft, std::size_t excluded) {
    const InvoiceTotals& totals = draft.totals;
    const std::string& currency = draft.billing.currency;
    const double projectDeposit = usableDeposit(ProjectRecord(*draft.project).deposit(), currencyMinorDigits(currency));
    // True from the second invoice on, when the project has a deposit. The note then tells why
    // this invoice deducts none, using the project's amount and not the one in the totals.
    const bool depositWasTaken = projectDeposit != 0 && !draft.firstInvoice;
    Json view = {
        {"totalHours", hoursText(totals.totalHours)},
        {"excluded", excluded > 0 ? Json("(" + std::to_string(excluded) + " excluded)") : Json()},
        {"rate", amountIn(totals.rate, currency)},
        {"subtotal", amountIn(totals.subtotal, currency)},
        {"amountDue", amountIn(totals.total, currency)},
        {"amountDueTone", totals.total > 0 ? "positive" : "negative"},
        {"deposit", totals.deposit > 0
                        ? Json("Deposit Applied (First Invoice): " + deductedIn(totals.deposit, currency))
                        : Json()},
        {"note", depositWasTaken ? Json("Note: Project deposit (" + amountIn(projectDeposit, currency) +
                                        ") was applied to the first invoice")
                                 : Json()},
    };
    // "vat" is null when there is no VAT line to show, but both keys are absent for a project
    // without billing settings.
    if (hasBillingFields(*draft.project)) {
        view["currency"] = currency;
        const auto vat = vatLine(draft.billing, totals.vat);
        view["vat"] = vat ? Json(*vat) : Json();
    }
    return view;
}

// An amount of exactly zero is refused as well, which matches the "negative" tone the summary
// gives it. The deposit is blamed only if this draft deducts one.
std::string refusal(const InvoiceDraft& draft) {
    const InvoiceTotals& totals = draft.totals;
    std::string text = "The amount due (" + amountIn(totals.total, draft.billing.currency) + ") is zero or negative.";
    if (totals.deposit > 0) text += " The deposit amount exceeds the work completed.";
    return text + " Please add more billable time or adjust the project settings.";
}

Json lineItemRows(const std::vector<LineItem>& items, std::string_view currency) {
    Json rows = Json::array();
    for (const auto& item : items) {
        rows.push_back({{"description", shownText(item.description, kDescriptionCharacters)},
                        {"hours", hoursText(item.hours)},
                        {"rate", amountIn(item.rate, currency)},
                        {"amount", amountIn(item.amount, currency)}});
    }
    return rows;
}

}  // namespace

// Clamping in this order keeps the unsigned sums from wrapping, even for a huge `from` or `count`.
// With 120 entries, 100 and 50 give rows 100 to 119, and a start of 200 gives an empty array. The
// project is read only inside the loop, so a draft without entries needs none.
Json periodRowsView(const InvoiceDraft& draft, std::size_t from, std::size_t count) {
    Json rows = Json::array();
    const std::size_t size = draft.periodEntries.size();
    const std::size_t begin = std::min(from, size);
    const std::size_t end = begin + std::min(count, size - begin);
    for (std::size_t i = begin; i < end; ++i) rows.push_back(periodRow(draft.periodEntries[i], *draft.project));
    return rows;
}

Json createInvoiceView(const RecordList& projects, const InvoiceDraft& draft, bool periodFilled,
                       const SellerDetails& seller) {
    const bool shown = draft.project && periodFilled;
    // The uninvoiced entries must be a subset of the period's, or this unsigned difference would
    // wrap. With 12 entries of which 9 are uninvoiced, 3 are excluded.
    const std::size_t excluded = draft.periodEntries.size() - draft.uninvoiced.size();
    const bool hasEntries = shown && !draft.periodEntries.empty();
    // The null test comes first because the project is dereferenced after it.
    const bool complete = draft.project && isCompleteProject(*draft.project);
    const char* notice = excluded > 0 ? "⚠️ Entries with warning icons are already invoiced and will be excluded. "
                                        "Only uninvoiced entries will be included in the new invoice."
                                      : "Only uninvoiced entries will be included in the new invoice.";
    // Only a project with billing settings can be refused for them, so the reply of any other keeps its fields.
    const auto billingRefused = generationRefusal(draft, seller);
    // "count" is the full number of entries while "rows" stops at kFirstPeriodRows, so the page
    // can tell whether to ask for more. "nothingLeft" means that the period has entries but all
    // are invoiced; an empty period leaves it false. "canGenerate" needs all its conditions at
    // once, whereas "refusal" explains only a failing total.
    Json view = {
        {"projects", projectChoices(projects)},
        {"incomplete", draft.project && !complete},
        {"entries", hasEntries ? Json{{"notice", notice},
                                      {"count", draft.periodEntries.size()},
                                      {"rows", periodRowsView(draft, 0, kFirstPeriodRows)}}
                               : Json()},
        {"summary", shown ? summary(draft, excluded) : Json()},
        {"refusal", !draft.totals.canGenerate && !draft.uninvoiced.empty() ? Json(refusal(draft)) : Json()},
        {"lineItems", draft.lineItems.empty() ? Json() : lineItemRows(draft.lineItems, draft.billing.currency)},
        {"nothingLeft", hasEntries && draft.uninvoiced.empty()},
        {"canGenerate", shown && complete && !draft.uninvoiced.empty() && draft.totals.canGenerate && !billingRefused},
    };
    if (draft.project && hasBillingFields(*draft.project)) {
        view["billingRefusal"] = billingRefused ? Json(*billingRefused) : Json();
    }
    return view;
}

}  // namespace brindle
