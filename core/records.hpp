#pragma once
// The store's keys and the three record kinds. Records stay the JSON they were read as, so fields this
// version does not know survive; the views below read them and accept anything: a field that is missing
// or of the wrong kind reads as absent, and a record that is no object has no fields.

#include "core/json.hpp"
#include "core/record_list.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace brindle {

namespace keys {
inline constexpr std::string_view projects = "timeTracker_projects";
inline constexpr std::string_view timeEntries = "timeTracker_timeEntries";
inline constexpr std::string_view invoices = "timeTracker_invoices";
inline constexpr std::string_view selectedProject = "timeTracker_selectedProject";
inline constexpr std::string_view headerBlock = "timeTracker_headerBlock";
// The seller's VAT ID and tax number (core/billing.hpp); absent in older stores.
inline constexpr std::string_view sellerDetails = "timeTracker_sellerDetails";
// The highest invoice number issued per prefix and month (core/issued_numbers.hpp); absent in older stores.
inline constexpr std::string_view issuedNumbers = "timeTracker_issuedNumbers";
inline constexpr std::string_view disclaimer = "disclaimer";
inline constexpr std::string_view invoiceLogo = "brindle_invoice_logo";
inline constexpr std::string_view backupFilePath = "_brindle_backup_file_path";
}  // namespace keys

// The project list when the stored one is absent, empty or unreadable.
RecordList seedProjects();

// The first project whose id is this text, or nothing.
[[nodiscard]] RecordPtr findProject(const RecordList& projects, std::string_view id);

// A copy of `record` with each member of `changes` set: fields it has keep their place, new ones are
// appended, all others stay as they were.
Json withFields(const Json& record, const Json& changes);

class ProjectRecord {
public:
    explicit ProjectRecord(const Json& json) : json_(json) {}
    [[nodiscard]] std::string_view id() const;  // "" when missing
    [[nodiscard]] std::string_view name() const;
    [[nodiscard]] std::string_view color() const;
    // 0 is stored when the user clears the field; callers treat it like a missing rate or deposit.
    [[nodiscard]] std::optional<double> rate() const;
    [[nodiscard]] std::optional<double> deposit() const;
    // Empty text reads as missing.
    [[nodiscard]] std::optional<std::string_view> clientName() const;
    [[nodiscard]] std::optional<std::string_view> clientAddress() const;
    [[nodiscard]] std::optional<std::string_view> clientEmail() const;
    [[nodiscard]] std::optional<std::string_view> invoicePrefix() const;
    [[nodiscard]] std::optional<std::string_view> defaultWorkDescription() const;

private:
    const Json& json_;
};

// Read once from the record, straight from its text when it is flat: the index and the summaries read
// every entry of the list. The texts live as long as the record.
class TimeEntryRecord {
public:
    explicit TimeEntryRecord(const Record& record);
    [[nodiscard]] std::string_view id() const { return id_; }
    [[nodiscard]] std::string_view projectId() const { return projectId_; }
    [[nodiscard]] std::string_view day() const { return day_; }
    // A whole number from 0 to 95, else nothing.
    [[nodiscard]] std::optional<int> timeSlot() const { return timeSlot_; }
    // Empty text reads as missing.
    [[nodiscard]] std::optional<std::string_view> description() const;

private:
    std::string_view id_;
    std::string_view projectId_;
    std::string_view day_;
    std::string_view description_;
    std::optional<int> timeSlot_;
};

enum class InvoiceStatus { Unsent, Sent, Paid, Ignored };
[[nodiscard]] std::string_view invoiceStatusText(InvoiceStatus status);
// Nothing for any text but the four stored values.
[[nodiscard]] std::optional<InvoiceStatus> parseInvoiceStatus(std::string_view text);
// The status after a click in the history: unsent, sent, paid, ignored and round again; any other
// stored text goes to unsent.
[[nodiscard]] InvoiceStatus nextInvoiceStatus(std::optional<InvoiceStatus> current);

class InvoiceRecord {
public:
    explicit InvoiceRecord(const Json& json) : json_(json) {}
    [[nodiscard]] std::string_view id() const;
    [[nodiscard]] std::string_view projectId() const;
    [[nodiscard]] std::string_view invoiceNumber() const;
    [[nodiscard]] std::string_view invoiceDate() const;
    [[nodiscard]] std::string_view dueDate() const;
    [[nodiscard]] std::string_view periodStart() const;
    [[nodiscard]] std::string_view periodEnd() const;
    [[nodiscard]] std::optional<double> hours() const;
    [[nodiscard]] std::optional<double> rate() const;
    [[nodiscard]] std::optional<double> subtotal() const;
    [[nodiscard]] std::optional<double> deposit() const;
    [[nodiscard]] std::optional<double> total() const;
    // Only on invoices of a project with billing settings (core/billing.hpp), which billingOf reads from the
    // invoice as it does from the project.
    [[nodiscard]] std::optional<double> net() const;
    [[nodiscard]] std::optional<double> vat() const;
    [[nodiscard]] std::string_view statusText() const;          // as stored; "" when missing
    [[nodiscard]] std::optional<InvoiceStatus> status() const;  // nothing for an unknown stored text
    // The texts among the listed ids, in their order.
    [[nodiscard]] std::vector<std::string_view> timeEntryIds() const;

private:
    const Json& json_;
};

}  // namespace brindle
