#pragma once
// The invoice manager's state and operations: the header block bound to its store key, the Create Invoice
// tab's answer for a project and period, generation, and the history's status change and deletion. The
// invoice list is the application's, changed here through it; projects and time entries are read only.

#include "core/app_model.hpp"
#include "core/backup_scheduler.hpp"
#include "core/key_value_store.hpp"
#include "core/platform.hpp"
#include "core/stored_value.hpp"
#include "invoicing/invoice_calculation.hpp"
#include "invoicing/invoice_pdf_writer.hpp"
#include "invoicing/period_index.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brindle {

// The Create Invoice tab's fields: a project id or none, and two Days, "" while a field is empty.
struct InvoicePeriod {
    std::optional<std::string> projectId;
    std::string periodStart;
    std::string periodEnd;
    friend bool operator==(const InvoicePeriod&, const InvoicePeriod&) = default;
};

// What a generation ended with: the saved file's path, or the failure the user was shown.
struct GenerateOutcome {
    std::optional<std::string> filePath;
    std::string error;
};

class InvoiceManager {
public:
    // The services must outlive the manager. The stored values are read at once.
    InvoiceManager(AppModel& model, KeyValueStore& store, BackupScheduler& backup, InvoicePdfWriter& writer,
                   Dialogs& dialogs, const Clock& clock, Console& console);

    // The manager is shown, which starts it afresh: the header block is read again, and so is the invoice
    // list when its stored text changed.
    void open();

    // Today in the local calendar, as a Day.
    [[nodiscard]] std::string today() const;
    // The model's invoice list as values; valid until it changes.
    [[nodiscard]] const Json& invoices() const;
    // Rises whenever the invoice list may have changed: it is read again or updated.
    [[nodiscard]] std::uint64_t invoicesVersion() const { return model_.invoicesVersion(); }
    [[nodiscard]] const RecordList& projects() const { return model_.projects(); }
    // The invoice a history row stands for: the one at `position` when it has this id, else the only one that
    // has it. Null when neither names exactly one, so that a stale position or an id that several invoices
    // share (or that none has, as with records stored without one) never reaches another invoice, or several.
    [[nodiscard]] const Json* invoiceAt(std::string_view id, std::optional<std::size_t> position) const;
    [[nodiscard]] std::string headerBlock() const;
    // Every edit of the header block, stored at once.
    void setHeaderBlock(std::string text);
    // The seller's VAT ID and tax number, printed on invoices of projects with billing settings; stored at once.
    [[nodiscard]] SellerDetails sellerDetails() const;
    void setSellerDetails(const SellerDetails& details);

    [[nodiscard]] const InvoiceDraft& draft(const InvoicePeriod& period);
    // What the Create Invoice tab shows, with the first rows of its entries table.
    [[nodiscard]] Json createView(const InvoicePeriod& period);
    // Rows of the entries table by range.
    [[nodiscard]] Json periodRows(const InvoicePeriod& period, std::size_t from, std::size_t count);

    // "Generate Invoice" with the fields as they were when it was pressed. The document is saved first;
    // only then is the invoice appended and stored. Its number is recorded as issued once the user has chosen
    // where to save, before the file is written, so a number on a written PDF is never given again, even when
    // the invoice's own record never got stored; a cancelled save dialog leaves the number free. The user is
    // shown the outcome in a message box. A press while a generation runs, or for a period that cannot be
    // invoiced, does nothing and says why.
    void generate(const InvoicePeriod& period, std::function<void(GenerateOutcome)> done);
    [[nodiscard]] bool generating() const { return generating_; }

    // "Save PDF Again": the one invoice `invoiceAt` finds is drawn as it was first printed (see
    // invoicing/invoice_reprint.hpp) and saved where the user chooses, as "<number>.pdf". No number is issued and
    // no record changes. The user is shown the outcome in a message box.
    void savePdfAgain(std::string_view id, std::optional<std::size_t> position,
                      std::function<void(GenerateOutcome)> done);
    // What one of the invoices printed, as "Save PDF Again" draws it; fails with what the user is told.
    [[nodiscard]] std::expected<InvoiceDocumentData, std::string> printedData(const Json& invoice) const;

    // Each changes the one invoice `invoiceAt` finds, or nothing. An "ignored" invoice stays so, and the user is
    // told which invoice bills its time, while another invoice that is not "ignored" lists any of its entries.
    void onInvoiceStatusChange(std::string_view id, std::string_view status,
                               std::optional<std::size_t> position = std::nullopt);
    void onInvoiceDelete(std::string_view id, std::optional<std::size_t> position = std::nullopt);

private:
    [[nodiscard]] std::optional<std::size_t> positionOf(std::string_view id, std::optional<std::size_t> position) const;
    // The number stays given once this returns; the failure is what the user is told.
    [[nodiscard]] std::expected<void, std::string> recordIssued(std::string_view number);
    Json newInvoice(const InvoiceDraft& draft, const InvoicePeriod& period) const;

    AppModel& model_;
    KeyValueStore& store_;
    BackupScheduler& backup_;
    InvoicePdfWriter& writer_;
    Dialogs& dialogs_;
    const Clock& clock_;
    Console& console_;

    std::optional<StoredValue> headerBlock_;
    std::optional<StoredValue> sellerDetails_;
    bool generating_ = false;

    // Derived, and kept while what they derive from stays: the invoices' values, the entries of each project
    // with their invoiced state, and the last draft.
    mutable Json invoiceValues_;
    mutable std::optional<std::uint64_t> valuesVersion_;
    PeriodIndex index_;
    std::optional<std::uint64_t> indexedVersion_;
    std::optional<std::uint64_t> markedVersion_;  // of the invoices the index's invoiced state follows
    std::optional<InvoicePeriod> draftPeriod_;
    RecordPtr draftProject_;  // keeps the record the draft points into
    InvoiceDraft draft_;
};

}  // namespace brindle
