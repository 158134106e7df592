#include "core/json_text.hpp"
#include "core/records.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "invoicing/csv_export.hpp"
#include "invoicing/invoice_history.hpp"
#include "invoicing/invoice_manager.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace brindle {
namespace {

using testing::localMoment;
using testing::ScopedTimeZone;

// A store and an invoice manager over it, with a save dialog that always answers.
struct BillingStore : ::testing::Test {
    void load(std::string_view projects, std::string_view entries, std::string_view invoices = "[]") {
        store.set(keys::projects, projects);
        store.set(keys::timeEntries, entries);
        store.set(keys::invoices, invoices);
        model.load();
        manager.open();
    }
    std::optional<GenerateOutcome> generate(const InvoicePeriod& period) {
        dialogs.saveAnswers.push_back(std::optional<std::string>("/home/ana/invoice.pdf"));
        std::optional<GenerateOutcome> outcome;
        manager.generate(period, [&](GenerateOutcome o) { outcome = std::move(o); });
        return outcome;
    }
    std::string stored(std::string_view key) { return store.get(key).value().value_or(""); }

    ScopedTimeZone zone{"Europe/Berlin"};
    testing::MemoryStore store;
    testing::RecordingBackupScheduler backup;
    testing::RecordingConsole console;
    testing::ScriptedDialogs dialogs;
    testing::MemoryFiles files;
    testing::FakeClock clock{localMoment(2025, 3, 31, 12, 0)};
    testing::InlineBackground background;
    AppModel model{store, backup, background, console};
    LogoStore logos{store, dialogs, files, background, console};
    InvoicePdfWriter writer{logos, dialogs, files, background, console, clock};
    InvoiceManager manager{model, store, backup, writer, dialogs, clock, console};
};

std::string testdata(const std::string& name) {
    const std::string path = std::string(std::getenv("BRINDLE_SOURCE_DIR")) + "/invoicing/testdata/" + name;
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

// Projects made before billing settings existed: a deposit, a rate with cents that splits unevenly over two lines,
// an "ignored" invoice that frees its time. Everything they produce was written by the code of the time into
// testdata/without_billing.txt.
constexpr std::string_view kOldProjects =
    R"([{"id":"p","name":"Web","color":"blue","rate":87.35,"clientName":"Acme","clientAddress":"1 Road\nTown",)"
    R"("deposit":12.345,"invoicePrefix":"W-","defaultWorkDescription":"Design"},)"
    R"({"id":"q","name":"Ops","color":"red","rate":40,"clientName":"Beta","clientAddress":"2 Lane"}])";
constexpr std::string_view kOldEntries =
    R"([{"id":"a","projectId":"p","day":"2025-03-03","timeSlot":36},)"
    R"({"id":"b","projectId":"p","day":"2025-03-03","timeSlot":37,"description":"Review"},)"
    R"({"id":"c","projectId":"p","day":"2025-03-04","timeSlot":38},)"
    R"({"id":"d","projectId":"q","day":"2025-03-04","timeSlot":40},)"
    R"({"id":"e","projectId":"p","day":"2025-03-05","timeSlot":41,"description":"Review"}])";
constexpr std::string_view kOldInvoices =
    R"([{"id":"1","projectId":"q","invoiceNumber":"INV-202502-001","invoiceDate":"2025-02-28",)"
    R"("dueDate":"2025-03-30","periodStart":"2025-02-01","periodEnd":"2025-02-28","hours":0.25,"rate":40,)"
    R"("subtotal":10,"deposit":0,"total":10,"status":"ignored","timeEntryIds":["d"]}])";

TEST_F(BillingStore, AProjectWithoutBillingSettingsProducesWhatItDidBefore) {
    load(kOldProjects, kOldEntries, kOldInvoices);
    const InvoicePeriod march{"p", "2025-03-01", "2025-03-31"};
    const Json before = manager.createView(march);
    const auto outcome = generate(march);
    ASSERT_TRUE(outcome && outcome->filePath) << (outcome ? outcome->error : "no answer");
    const Json& invoices = manager.invoices();
    std::string actual = "create view\n" + toJsonText(before) + "\n";
    actual += "stored invoices\n" + stored(keys::invoices) + "\n";
    actual += "history\n" + toJsonText(HistoryRows(invoices, model.projects()).view(0, 10)) + "\n";
    actual += "details\n" + toJsonText(invoiceDetails(invoices.back(), model.projects())) + "\n";
    actual += "invoices csv\n" + invoicesCsv(model.projects(), invoices) + "\n";
    actual += "time entries csv\n" + timeEntriesCsv(model.projects(), model.timeEntries(), invoices) + "\n";
    EXPECT_EQ(actual, testdata("without_billing.txt"));
}

}  // namespace
}  // namespace brindle
