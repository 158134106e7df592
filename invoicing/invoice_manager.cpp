/*
 * Creates, reprints, restatuses and deletes invoices held by the shared model. For a new one,
 * `draft` works out what a period bills, `newInvoice` makes the record, and the PDF writer gets
 * the document along with a callback that records the number as issued; the record joins the model
 * only after the writer reports success. Derived data is checked against the model's version
 * numbers at each use, so a change elsewhere needs no notice to this class. `generating_` bars a
 * second generation, and a reprint, while one is running.
 */
#include "invoicing/invoice_manager.hpp"

#include "core/issued_numbers.hpp"
#include "core/records.hpp"
#include "invoicing/create_invoice_view.hpp"
#include "invoicing/invoice_reprint.hpp"

#include <cstddef>
#include <exception>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace brindle {

InvoiceManager::InvoiceManager(AppModel& model, KeyValueStore& store, BackupScheduler& backup, InvoicePdfWriter& writer,
                               Dialogs& dialogs, const Clock& clock, Console& console)
    : model_(model),
      store_(store),
      backup_(backup),
      writer_(writer),
      dialogs_(dialogs),
      clock_(clock),
      console_(console) {
    open();
}

// A failed read of the invoices is logged and the manager carries on. The two settings get an
// empty text and an empty object as defaults; their setters dereference them unchecked, so this
// has to run before either is called.
void InvoiceManager::open() {
    if (const auto read = model_.readInvoices(); !read) console_.error(readFailureText(keys::invoices, read.error()));
    headerBlock_.emplace(store_, backup_, console_, std::string(keys::headerBlock), Json(""));
    sellerDetails_.emplace(store_, backup_, console_, std::string(keys::sellerDetails), Json::object());
}

std::string InvoiceManager::today() const {
    return dayText(localDate(clock_.nowMs()));
}

// Rebuilds the JSON list only when the model's version has moved. The rebuild assigns over the
// same value, so pointers to its elements must not be kept across a change of the invoices.
const Json& InvoiceManager::invoices() const {
    if (valuesVersion_ != model_.invoicesVersion()) {
        invoiceValues_ = invoiceListOf(model_.invoices());
        valuesVersion_ = model_.invoicesVersion();
    }
    return invoiceValues_;
}

// Ids may repeat, so a position counts first, provided the invoice there has the id. Otherwise the
// id must occur exactly once: with ids 7, 8, 7, asking for 8 gives position 1, while 7 without a
// position gives nothing, since either could be meant. A position that is out of range or no
// longer fits falls back to this search.
std::optional<std::size_t> InvoiceManager::positionOf(std::string_view id, std::optional<std::size_t> position) const {
    const Json& list = invoices();
    if (position && *position < list.size() && InvoiceRecord(list[*position]).id() == id) return position;
    std::optional<std::size_t> only;
    for (std::size_t at = 0; at < list.size(); ++at) {
        if (InvoiceRecord(list[at]).id() != id) continue;
        if (only) return std::nullopt;
        only = at;
    }
    return only;
}

// The pointer leads into the cached list of `invoices()`, so use it before the model's invoices
// change.
const Json* InvoiceManager::invoiceAt(std::string_view id, std::optional<std::size_t> position) const {
    const auto at = positionOf(id, position);
    return at ? &invoices()[*at] : nullptr;
}

void InvoiceManager::setHeaderBlock(std::string text) {
    headerBlock_->update(Json(std::move(text)));
}

std::string InvoiceManager::headerBlock() const {
    // A stored value of another type reads as empty, because get would throw on it.
    if (!headerBlock_ || !headerBlock_->value().is_string()) return "";
    return headerBlock_->value().get<std::string>();
}

SellerDetails InvoiceManager::sellerDetails() const {
    return sellerDetails_ ? sellerDetailsOf(sellerDetails_->value()) : SellerDetails{};
}

void InvoiceManager::setSellerDetails(const SellerDetails& details) {
    sellerDetails_->update(sellerDetailsJson(details));
}

// Three caches, each of which resets the next. New time entries rebuild the index and void its
// marks; void marks or new invoices mark the index again and drop the draft; a different period or
// project rebuilds the draft alone. The order has to stay, since the marks are set on the index
// and the draft is read from it. The reference returned is to one shared object that a later call
// may overwrite.
const InvoiceDraft& InvoiceManager::draft(const InvoicePeriod& period) {
    if (indexedVersion_ != model_.timeEntriesVersion()) {
        index_.rebuild(model_.timeEntries());
        indexedVersion_ = model_.timeEntriesVersion();
        markedVersion_.reset();
    }
    if (markedVersion_ != model_.invoicesVersion()) {
        index_.markInvoiced(InvoicedEntries(invoices()));
        markedVersion_ = model_.invoicesVersion();
        draftPeriod_.reset();
    }
    RecordPtr project = period.projectId ? findProject(model_.projects(), *period.projectId) : nullptr;
    // Compares the project record itself and not its id, so an edit that puts a new record in the
    // list renews the draft for an unchanged period.
    if (draftPeriod_ != period || draftProject_ != project) {
        auto entries = project ? index_.periodEntries(*period.projectId, period.periodStart, period.periodEnd)
                               : std::vector<PeriodEntry>{};
        draft_ = draftInvoice(project ? &project->json() : nullptr, std::move(entries), invoices());
        draftPeriod_ = period;
        // Held beside the draft, which was built from a pointer to this record's JSON.
        draftProject_ = std::move(project);
    }
    return draft_;
}

Json InvoiceManager::createView(const InvoicePeriod& period) {
    // Both ends are needed; a period with one end counts as not filled in.
    const bool periodFilled = !period.periodStart.empty() && !period.periodEnd.empty();
    return createInvoiceView(model_.projects(), draft(period), periodFilled, sellerDetails());
}

// The draft is cached, so paging through the rows does not work it out again.
Json InvoiceManager::periodRows(const InvoicePeriod& period, std::size_t from, std::size_t count) {
    return periodRowsView(draft(period), from, count);
}

// Builds the record without storing it, so a generation that fails later has no invoice to take
// back. The draft must have a project, which `generate` checks beforehand.
Json InvoiceManager::newInvoice(const InvoiceDraft& draft, const InvoicePeriod& period) const {
    // A single clock reading serves the id and the invoice date, so the two cannot fall on
    // different days around midnight.
    const std::int64_t now = clock_.nowMs();
    const LocalDate invoiceDate = localDate(now);
    Json entryIds = Json::array();
    // Only entries not yet invoiced are listed, and these ids are what later tells which time the
    // invoice bills.
    for (const Record* entry : draft.uninvoiced) entryIds.push_back(TimeEntryRecord(*entry).id());
    const InvoiceTotals& totals = draft.totals;
    Json invoice = {
        {"id", std::to_string(now)},
        {"projectId", ProjectRecord(*draft.project).id()},
        {"invoiceNumber", nextInvoiceNumber(invoices(), issuedNumbersOf(store_, model_.invoices()),
                                            invoicePrefixOf(*draft.project), invoiceDate)},
        {"invoiceDate", dayText(invoiceDate)},
        {"dueDate", dayText(dueDateOf(invoiceDate, draft.billing.paymentTermsDays))},
        {"periodStart", period.periodStart},
        {"periodEnd", period.periodEnd},
        {"hours", totals.totalHours},
        {"rate", totals.rate},
        {"subtotal", totals.subtotal},
        {"deposit", totals.deposit},
        {"total", totals.total},
        {"status", "unsent"},
        {"timeEntryIds", std::move(entryIds)},
    };
    // A project without billing fields gets the short record, with none of the members below.
    if (!hasBillingFields(*draft.project)) return invoice;
    // What it was billed with and what it printed, so that it can be printed again as it was.
    const BillingSettings& billing = draft.billing;
    const ProjectRecord project(*draft.project);
    const SellerDetails seller = sellerDetails();
    const Json billed = {
        {"currency", billing.currency},
        {"invoiceLanguage", billing.language},
        {"vatMode", vatModeText(billing.vatMode)},
        {"vatRate", billing.vatRate},
        {"net", totals.net},
        {"vat", totals.vat},
        {"paymentTermsDays", billing.paymentTermsDays},
        {"clientName", project.clientName().value_or("")},
        {"clientAddress", project.clientAddress().value_or("")},
        {"clientVatId", billing.clientVatId},
        {"headerBlock", headerBlock()},
        {"sellerVatId", seller.vatId},
        {"sellerTaxNumber", seller.taxNumber},
        {"vatExemptReason", billing.vatExemptReason},
    };
    // Copied by name, so a name already in the record would be overwritten. The e-invoice members
    // follow last and would win in the same way.
    for (const auto& [name, value] : billed.items()) invoice[name] = value;
    const Json eInvoice = eInvoiceMembers(billing, seller);
    for (const auto& [name, value] : eInvoice.items()) invoice[name] = value;
    return invoice;
}

// Refusals return before `generating_` is set and leave nothing to undo. The result can arrive
// after this function has returned, so the writer's callback owns the invoice and copies of
// `finish` and `fail` instead of referring to locals.
void InvoiceManager::generate(const InvoicePeriod& period, std::function<void(GenerateOutcome)> done) {
    if (generating_) return done({std::nullopt, "An invoice is being generated already"});
    const InvoiceDraft& current = draft(period);
    // The null test must come first, as the checks after it dereference the project.
    if (!current.project || !isCompleteProject(*current.project) || current.uninvoiced.empty() ||
        !current.totals.canGenerate || period.periodStart.empty() || period.periodEnd.empty()) {
        return done({std::nullopt, "This project and period cannot be invoiced"});
    }
    if (auto refused = generationRefusal(current, sellerDetails())) return done({std::nullopt, std::move(*refused)});
    // From here on, each way out has to clear the flag, or later generations and reprints would
    // all be refused.
    generating_ = true;
    // Whatever escapes as an exception (memory, a library) ends the generation as any failure does, with
    // nothing stored: the toolkit's loop, which calls back into this, must never see one.
    auto finish = std::make_shared<std::function<void(GenerateOutcome)>>(std::move(done));
    // Clears the flag before showing the message and reporting, so a caller can start again from
    // its own callback. `finish` is shared because this and the writer's callback both need the
    // one `done`.
    const auto fail = [this, finish](const std::string& error) {
        generating_ = false;
        console_.error("Error generating invoice: " + error);
        dialogs_.message("Error generating invoice: " + (error.empty() ? std::string("Unknown error") : error));
        (*finish)({std::nullopt, error});
    };
    try {
        Json invoice = newInvoice(current, period);
        const ProjectRecord project(*current.project);
        // The number and dates are taken from the record just built and not worked out again, so
        // the printed document and the stored invoice agree.
        InvoiceDocumentData data{
            .invoiceNumber = invoice["invoiceNumber"].get<std::string>(),
            .invoiceDate = invoice["invoiceDate"].get<std::string>(),
            .dueDate = invoice["dueDate"].get<std::string>(),
            .periodStart = period.periodStart,
            .periodEnd = period.periodEnd,
            .projectName = std::string(project.name()),
            .clientName = std::string(project.clientName().value_or("")),
            .clientAddress = std::string(project.clientAddress().value_or("")),
            .headerBlock = headerBlock(),
            .lineItems = current.lineItems,
            .subtotal = current.totals.subtotal,
            .deposit = current.totals.deposit,
            .total = current.totals.total,
            .billing = current.billing,
            .vatAmount = current.totals.vat,
            .seller = sellerDetails(),
            .createdMs = issuedAtMs(invoice["id"].get<std::string>()),
        };
        if (hasBillingFields(*current.project)) {
            // Has to happen before the invoice is moved into the writer's callback below.
            const Json printed = printedMembers(data);
            for (const auto& [name, value] : printed.items()) invoice[name] = value;
        }
        // Holds its own copy of the number, because `data` is a local and may be gone when this
        // runs.
        auto issue = [this, number = data.invoiceNumber] { return recordIssued(number); };
        writer_.generatePDF(
            data,
            [this, invoice = std::move(invoice), finish, fail](OperationResult result) {
                // Nothing has been added to the model at this point, so a failed or abandoned save
                // only has to release the flag and report.
                if (!result.success) {
                    generating_ = false;
                    const std::string error = result.error.value_or("Unknown error");
                    dialogs_.message("Error generating invoice: " + error);
                    return (*finish)({std::nullopt, error});
                }
                // Needs its own try, since the outer one no longer applies once `generate` has
                // returned. The list is copied here and not earlier, so invoices changed while the
                // writer was busy are kept.
                try {
                    RecordList appended = model_.invoices();
                    appended.push_back(makeRecord(invoice));
                    (void)model_.setInvoices(std::move(appended));
                } catch (const std::exception& failure) {
                    return fail(failure.what());
                }
                generating_ = false;
                const std::string path = result.filePath.value_or("");
                dialogs_.message("Invoice generated successfully!\nSaved to: " + path);
                (*finish)({path, {}});
            },
            std::move(issue));
    } catch (const std::exception& failure) {
        fail(failure.what());
    }
}

// Collects what reprintData works from: the invoice, its project or null if that is gone, its time
// entries, and the header and seller details as they are now. How these weigh against what the
// invoice itself stored is decided there.
std::expected<InvoiceDocumentData, std::string> InvoiceManager::printedData(const Json& invoice) const {
    const InvoiceRecord record(invoice);
    const RecordPtr project = findProject(model_.projects(), record.projectId());
    const auto listed = record.timeEntryIds();
    const std::unordered_set<std::string_view> ids(listed.begin(), listed.end());
    std::vector<const Record*> entries;
    // Entries come in the model's order, not the invoice's, and an id whose entry was deleted is
    // left out without an error. The set spares a walk through the invoice's list for each entry.
    for (const RecordPtr& entry : model_.timeEntries()) {
        if (ids.contains(TimeEntryRecord(*entry).id())) entries.push_back(entry.get());
    }
    return reprintData(invoice, {project ? &project->json() : nullptr, entries, headerBlock(), sellerDetails()});
}

// Prints a stored invoice again. No issue callback is passed, so no number is recorded, and the
// model stays as it is.
void InvoiceManager::savePdfAgain(std::string_view id, std::optional<std::size_t> position,
                                  std::function<void(GenerateOutcome)> done) {
    if (generating_) return done({std::nullopt, "An invoice is being generated already"});
    const Json* invoice = invoiceAt(id, position);
    if (!invoice) return done({std::nullopt, "This invoice no longer exists"});
    // Only logs and shows the error; telling `done` is left to the place that failed.
    const auto fail = [this](const std::string& error) {
        console_.error("Error saving invoice PDF: " + error);
        dialogs_.message("Error saving invoice PDF: " + error);
    };
    try {
        auto data = printedData(*invoice);
        // Data that cannot be put together comes back as an error text, and the writer is then not
        // started.
        if (!data) {
            fail(data.error());
            return done({std::nullopt, data.error()});
        }
        writer_.generatePDF(*data, [this, fail, done = std::move(done)](OperationResult result) {
            if (!result.success) {
                const std::string error = result.error.value_or("Unknown error");
                fail(error);
                return done({std::nullopt, error});
            }
            const std::string path = result.filePath.value_or("");
            dialogs_.message("Invoice PDF saved again!\nSaved to: " + path);
            done({path, {}});
        });
    } catch (const std::exception& failure) {
        fail(failure.what());
        done({std::nullopt, failure.what()});
    }
}

// Passed to the writer by `generate` as the step that claims the number. The error texts go back
// through the writer's result to the user, hence the full sentences. Success is returned only
// after the store has accepted the raised record.
std::expected<void, std::string> InvoiceManager::recordIssued(std::string_view number) {
    // The record is read afresh: a restore while the dialog was open may have brought in numbers issued elsewhere.
    IssuedNumbers issued = issuedNumbersOf(store_, model_.invoices());
    // A refusal here leaves the store untouched, so the numbers recorded by others stand.
    if (!issued.raiseByNumber(number)) {
        return std::unexpected("Invoice number " + std::string(number) +
                               " was issued while the save dialog was open, so no file was written. "
                               "Generate the invoice again.");
    }
    if (auto stored = store_.set(keys::issuedNumbers, issued.text()); !stored) {
        console_.error("Failed to record the issued invoice number: " + stored.error());
        return std::unexpected("The invoice number could not be recorded, so no file was written: " + stored.error());
    }
    return {};
}

// Replaces one record with a copy that has the new status. An id that is not found, or is shared
// without a fitting position, changes nothing.
void InvoiceManager::onInvoiceStatusChange(std::string_view id, std::string_view status,
                                           std::optional<std::size_t> position) {
    const auto at = positionOf(id, position);
    if (!at) return;
    const InvoiceRecord invoice(invoices()[*at]);
    // Only leaving "ignored" is checked, because it would bill the invoice's time again. A text
    // that is no status counts as leaving too, since an empty parse result differs from Ignored.
    if (invoice.status() == InvoiceStatus::Ignored && parseInvoiceStatus(status) != InvoiceStatus::Ignored) {
        // The invoice itself is "ignored", so whatever bills its entries is another one.
        const BillingInvoices billing(invoices());
        for (const auto entryId : invoice.timeEntryIds()) {
            // One entry billed elsewhere is enough to refuse: if entries 4 and 5 are listed and 5
            // is on another invoice, the message names that invoice and the status stays.
            if (const Json* other = billing.of(entryId)) {
                dialogs_.message("This time is billed again on invoice " +
                                 std::string(InvoiceRecord(*other).invoiceNumber()) +
                                 ". This invoice stays \"ignored\".");
                return;
            }
        }
    }
    // `at` was found in the JSON list but indexes the model's records, so invoiceListOf must keep
    // their order and count.
    RecordList changed = model_.invoices();
    changed[*at] = makeRecord(withFields(changed[*at]->json(), {{"status", status}}));
    (void)model_.setInvoices(std::move(changed));
}

// Takes out the record only; the store's issued numbers are not touched here.
void InvoiceManager::onInvoiceDelete(std::string_view id, std::optional<std::size_t> position) {
    const auto at = positionOf(id, position);
    if (!at) return;
    RecordList kept = model_.invoices();
    // Later invoices move up by one, so positions a caller still holds may be off; `positionOf`
    // catches this by comparing the id.
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(*at));
    (void)model_.setInvoices(std::move(kept));
}

}  // namespace brindle
