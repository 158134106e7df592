#include "invoicing/invoice_manager.hpp"

#include "core/records.hpp"
#include "invoicing/create_invoice_view.hpp"

#include <utility>

namespace brindle {

InvoiceManager::InvoiceManager(const AppModel& model, KeyValueStore& store, BackupScheduler& backup,
                               InvoicePdfWriter& writer, Dialogs& dialogs, const Clock& clock, Console& console)
    : model_(model),
      store_(store),
      backup_(backup),
      writer_(writer),
      dialogs_(dialogs),
      clock_(clock),
      console_(console) {
    open();
}

void InvoiceManager::open() {
    invoices_.emplace(store_, backup_, console_, std::string(keys::invoices), Json::array());
    headerBlock_.emplace(store_, backup_, console_, std::string(keys::headerBlock), Json(""));
    invoicesChanged();
}

std::string InvoiceManager::today() const {
    return dayText(localDate(clock_.nowMs()));
}

const Json& InvoiceManager::invoices() const {
    static const Json none = Json::array();
    return invoices_ ? invoiceList(invoices_->value()) : none;
}

const Json* InvoiceManager::invoiceWithId(std::string_view id) const {
    for (const auto& invoice : invoices()) {
        if (InvoiceRecord(invoice).id() == id) return &invoice;
    }
    return nullptr;
}

void InvoiceManager::setHeaderBlock(std::string text) {
    headerBlock_->update(Json(std::move(text)));
}

std::string InvoiceManager::headerBlock() const {
    if (!headerBlock_ || !headerBlock_->value().is_string()) return "";
    return headerBlock_->value().get<std::string>();
}

void InvoiceManager::invoicesChanged() {
    ++invoicesVersion_;
    invoicedMarked_ = false;
    draftPeriod_.reset();
}

const InvoiceDraft& InvoiceManager::draft(const InvoicePeriod& period) {
    if (indexedVersion_ != model_.timeEntriesVersion()) {
        index_.rebuild(model_.timeEntries());
        indexedVersion_ = model_.timeEntriesVersion();
        invoicesChanged();
    }
    if (!invoicedMarked_) {
        index_.markInvoiced(InvoicedEntries(invoices()));
        invoicedMarked_ = true;
    }
    RecordPtr project = period.projectId ? findProject(model_.projects(), *period.projectId) : nullptr;
    if (draftPeriod_ != period || draftProject_ != project) {
        auto entries = project ? index_.periodEntries(*period.projectId, period.periodStart, period.periodEnd)
                               : std::vector<PeriodEntry>{};
        draft_ = draftInvoice(project ? &project->json() : nullptr, std::move(entries), invoices());
        draftPeriod_ = period;
        draftProject_ = std::move(project);
    }
    return draft_;
}

Json InvoiceManager::createView(const InvoicePeriod& period) {
    const bool periodFilled = !period.periodStart.empty() && !period.periodEnd.empty();
    return createInvoiceView(model_.projects(), draft(period), periodFilled);
}

Json InvoiceManager::periodRows(const InvoicePeriod& period, std::size_t from, std::size_t count) {
    return periodRowsView(draft(period), from, count);
}

Json InvoiceManager::newInvoice(const InvoiceDraft& draft, const InvoicePeriod& period) const {
    const std::int64_t now = clock_.nowMs();
    const LocalDate invoiceDate = localDate(now);
    Json entryIds = Json::array();
    for (const Record* entry : draft.uninvoiced) entryIds.push_back(TimeEntryRecord(*entry).id());
    const InvoiceTotals& totals = draft.totals;
    return {
        {"id", std::to_string(now)},
        {"projectId", ProjectRecord(*draft.project).id()},
        {"invoiceNumber", nextInvoiceNumber(invoices(), invoicePrefixOf(*draft.project), invoiceDate)},
        {"invoiceDate", dayText(invoiceDate)},
        {"dueDate", dayText(dueDateOf(invoiceDate))},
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
}

void InvoiceManager::generate(const InvoicePeriod& period, std::function<void(GenerateOutcome)> done) {
    if (generating_) return done({std::nullopt, "An invoice is being generated already"});
    const InvoiceDraft& current = draft(period);
    if (!current.project || !isCompleteProject(*current.project) || current.uninvoiced.empty() ||
        !current.totals.canGenerate || period.periodStart.empty() || period.periodEnd.empty()) {
        return done({std::nullopt, "This project and period cannot be invoiced"});
    }
    generating_ = true;
    Json invoice = newInvoice(current, period);
    const ProjectRecord project(*current.project);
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
    };
    writer_.generatePDF(data, [this, invoice = std::move(invoice), done = std::move(done)](OperationResult result) {
        generating_ = false;
        if (!result.success) {
            const std::string error = result.error.value_or("Unknown error");
            dialogs_.message("Error generating invoice: " + error);
            return done({std::nullopt, error});
        }
        invoices_->update([&invoice](const Json& list) {
            Json appended = invoiceList(list);
            appended.push_back(invoice);
            return appended;
        });
        invoicesChanged();
        const std::string path = result.filePath.value_or("");
        dialogs_.message("Invoice generated successfully!\nSaved to: " + path);
        done({path, {}});
    });
}

void InvoiceManager::onInvoiceStatusChange(std::string_view id, std::string_view status) {
    invoices_->update([&](const Json& list) {
        Json changed = Json::array();
        for (const auto& invoice : invoiceList(list)) {
            changed.push_back(InvoiceRecord(invoice).id() == id ? withFields(invoice, {{"status", status}}) : invoice);
        }
        return changed;
    });
    invoicesChanged();
}

void InvoiceManager::onInvoiceDelete(std::string_view id) {
    invoices_->update([&](const Json& list) {
        Json kept = Json::array();
        for (const auto& invoice : invoiceList(list)) {
            if (InvoiceRecord(invoice).id() != id) kept.push_back(invoice);
        }
        return kept;
    });
    invoicesChanged();
}

}  // namespace brindle
