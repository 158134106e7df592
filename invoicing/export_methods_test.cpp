/*
 * Drives the CSV export calls through a real method table, model and `CsvExports`, with fakes for
 * dialogs, files, clock, store and events. Two hand-run queues replace the threads: `loading`
 * holds the reading of the lists and `background` the building and writing of a file. A test
 * scripts the save dialog's answer, makes the call, and then runs a queue when it wants that step
 * to happen. What is checked is the order of effects as much as the file's content.
 */
#include "invoicing/export_methods.hpp"

#include "core/records.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "core/testing/method_call.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace brindle {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The UTF-8 byte order mark, which each exported file is expected to start with.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kEntriesHeading = "Date,Start,End,Hours,Project,Description,Invoice,Rate,Amount\r\n";

// Seeds one project, one time entry and one invoice that bills it. The entry's slot counts quarter
// hours from midnight, so slot 36 is 09:00 to 09:15; its 0.25 hours at a rate of 80 make the 20 on
// the invoice.
struct ExportMethodsTest : ::testing::Test {
    ExportMethodsTest() {
        store.set(keys::projects, R"([{"id":"p","name":"Web","color":"blue","rate":80,"clientName":"Acme"}])");
        store.set(keys::timeEntries,
                  R"([{"id":"e1","projectId":"p","day":"2024-01-08","timeSlot":36,"description":"Build"}])");
        store.set(keys::invoices, R"([{"id":"1","projectId":"p","invoiceNumber":"INV-202401-001","hours":0.25,)"
                                  R"("rate":80,"subtotal":20,"deposit":0,"total":20,"status":"sent",)"
                                  R"("timeEntryIds":["e1"]}])");
        // The store must be filled before this, and the lists are there only after `loading` has
        // run.
        model.load();
        loading.runAll();
        addExportMethods(methods, exports);
    }

    // Suits exports that end without the worker, such as a cancelled dialog. One that goes on to
    // write a file answers after `background.runAll()`, so those tests use `methods.call`
    // directly.
    std::string outcome(std::string_view method) {
        const auto reply = testing::callMethod(methods, method);
        if (!reply) return "no answer: " + reply.error();
        return (*reply)["outcome"].get<std::string>();
    }

    // 2024-01-07T23:30Z is already Monday 8 January in Auckland.
    testing::ScopedTimeZone zone{"Pacific/Auckland"};
    testing::FakeClock clock{1'704'670'200'000};
    testing::MemoryStore store;
    testing::RecordingBackupScheduler backup;
    testing::RecordingConsole console;
    testing::RecordingEvents events;
    testing::ScriptedDialogs dialogs;
    testing::MemoryFiles files;
    testing::ManualBackground background;
    testing::ManualBackground loading;
    // Members are built in declaration order, so the fakes come first, then the model that is
    // given them, then the exports that are given the model. The method table comes last and is
    // destroyed first, as its methods refer to `exports`.
    AppModel model{store, backup, loading, console};
    CsvExports exports{model, dialogs, files, background, clock, console, events};
    MethodTable methods;
};

// The file is built and written on the worker from the lists as they were when the path was chosen; the
// user hears of it only once it is written, and the next export opens where this one was saved.
TEST_F(ExportMethodsTest, WritesOnTheWorkerFromTheListsAsChosenThenTellsTheUser) {
    // A scripted answer has three forms: a path, an empty optional for a cancelled dialog, or an
    // unexpected text for a dialog that failed. It must be queued before the call, which asks at
    // once.
    dialogs.saveAnswers.push_back(std::optional<std::string>("/home/u/Documents/t.csv"));
    // The outer optional tells whether an answer has come at all, the inner expected whether it is
    // a result or an error.
    std::optional<std::expected<Json, std::string>> reply;
    methods.call("export.timeEntries", Json::object(), [&reply](auto answer) { reply = std::move(answer); });

    ASSERT_EQ(dialogs.saveCalls.size(), 1u);
    EXPECT_EQ(dialogs.saveCalls[0].title, "Export Time Entries");
    // The date is the local day in Auckland; in UTC it would still be 2024-01-07.
    EXPECT_EQ(dialogs.saveCalls[0].proposedName, "time-entries-2024-01-08.csv");
    ASSERT_EQ(dialogs.saveCalls[0].filters.size(), 1u);
    EXPECT_EQ(dialogs.saveCalls[0].filters[0].name, "CSV Files");
    EXPECT_THAT(dialogs.saveCalls[0].filters[0].extensions, ElementsAre("csv"));
    EXPECT_EQ(dialogs.saveCalls[0].rememberedPath, std::nullopt);

    // The path is chosen and the job waits on the worker; until it runs there is no file, no
    // message and no answer.
    ASSERT_EQ(background.heldCount(), 1u);
    EXPECT_FALSE(reply);
    EXPECT_THAT(files.files, IsEmpty());
    EXPECT_THAT(dialogs.messages, IsEmpty());
    // Empties the list after the path was chosen. The file must still hold the entry, which shows
    // that the job works on the earlier lists.
    ASSERT_TRUE(model.setTimeEntries({}));  // the user goes on working meanwhile
    background.runAll();

    EXPECT_EQ(files.files["/home/u/Documents/t.csv"],
              std::string(kBom) + std::string(kEntriesHeading) +
                  "2024-01-08,09:00,09:15,0.25,Web,Build,INV-202401-001,80.00,20.00\r\n");
    EXPECT_THAT(dialogs.messages, ElementsAre("Exported 1 time entry to /home/u/Documents/t.csv"));
    ASSERT_TRUE(reply && *reply);
    EXPECT_EQ(**reply, Json::parse(R"({"outcome":"exported"})"));

    // An export of the other kind, to show that the remembered path is shared between kinds. The
    // time entries are gone by now, yet the row has its hours and amounts, which come from the
    // invoice itself. The seeded invoice has no dates, hence the four empty columns.
    dialogs.saveAnswers.push_back(std::optional<std::string>("/home/u/Documents/i.csv"));
    methods.call("export.invoices", Json::object(), [](auto) {});
    background.runAll();
    EXPECT_EQ(dialogs.saveCalls.at(1).title, "Export Invoices");
    EXPECT_EQ(dialogs.saveCalls.at(1).proposedName, "invoices-2024-01-08.csv");
    EXPECT_EQ(dialogs.saveCalls.at(1).rememberedPath, "/home/u/Documents/t.csv");
    EXPECT_EQ(files.files["/home/u/Documents/i.csv"],
              std::string(kBom) +
                  "Number,Project,Client,Invoice Date,Due Date,Period Start,Period End,Hours,Rate,Subtotal,"
                  "Deposit,Total,Status\r\n"
                  "INV-202401-001,Web,Acme,,,,,0.25,80.00,20.00,0.00,20.00,sent\r\n");
    EXPECT_EQ(dialogs.messages.at(1), "Exported 1 invoice to /home/u/Documents/i.csv");
}

// The lists are still being read (a long list, at start): the export waits for them rather than write none.
TEST_F(ExportMethodsTest, AnExportChosenWhileTheListsAreReadWaitsForThem) {
    // The new description tells this list apart from the one the fixture loaded: "Build" in the
    // file would mean the export used the old list.
    store.set(keys::timeEntries,
              R"([{"id":"e1","projectId":"p","day":"2024-01-08","timeSlot":36,"description":"Build 2"}])");
    model.load();
    dialogs.saveAnswers.push_back(std::optional<std::string>("/home/u/Documents/t.csv"));
    methods.call("export.timeEntries", Json::object(), [](auto) {});
    // Nothing has reached the worker yet, because the export is still waiting for `loading`.
    EXPECT_EQ(background.heldCount(), 0u);
    loading.runAll();
    background.runAll();
    EXPECT_EQ(files.files["/home/u/Documents/t.csv"],
              std::string(kBom) + std::string(kEntriesHeading) +
                  "2024-01-08,09:00,09:15,0.25,Web,Build 2,INV-202401-001,80.00,20.00\r\n");
}

// A cancelled choice says nothing; every failure is told in a message box and leaves no file behind.
TEST_F(ExportMethodsTest, AnswersCancelledOrFailedAndShowsEachFailure) {
    dialogs.saveAnswers.push_back(std::optional<std::string>{});
    EXPECT_EQ(outcome("export.timeEntries"), "cancelled");
    EXPECT_EQ(background.heldCount(), 0u);

    dialogs.saveAnswers.push_back(std::unexpected(std::string("no display")));
    EXPECT_EQ(outcome("export.invoices"), "failed");

    // This failure arises while writing, so the worker has to run before the message appears.
    files.failures["/ro/t.csv"] = "Permission denied (os error 13)";
    dialogs.saveAnswers.push_back(std::optional<std::string>("/ro/t.csv"));
    methods.call("export.timeEntries", Json::object(), [](auto) {});
    background.runAll();

    // Here the read from the store fails, and the call answers without the worker being run.
    store.failReads = "disk I/O error";
    dialogs.saveAnswers.push_back(std::optional<std::string>("/home/u/i.csv"));
    EXPECT_EQ(outcome("export.invoices"), "failed");

    // Four exports give three messages, in the order of the failures; the cancelled one is absent.
    EXPECT_THAT(files.files, IsEmpty());
    EXPECT_THAT(dialogs.messages, ElementsAre("Failed to export invoices: no display",
                                              "Failed to export time entries: Permission denied (os error 13)",
                                              "Failed to export invoices: disk I/O error"));
}

// The page hears of each file once it is written, whichever export wrote it; a cancelled choice or a failure
// tells it nothing.
TEST_F(ExportMethodsTest, TellsThePageOfEachFileOnceItIsWritten) {
    using Event = testing::RecordingEvents::Event;
    dialogs.saveAnswers.push_back(std::optional<std::string>("/home/u/Documents/t.csv"));
    methods.call("export.timeEntries", Json::object(), [](auto) {});
    EXPECT_THAT(events.events, IsEmpty()) << "told before the file was written";
    background.runAll();

    // Neither of the next two exports may add an event: one is cancelled, the other fails on the
    // worker.
    dialogs.saveAnswers.push_back(std::optional<std::string>{});
    EXPECT_EQ(outcome("export.invoices"), "cancelled");
    files.failures["/ro/i.csv"] = "Permission denied (os error 13)";
    dialogs.saveAnswers.push_back(std::optional<std::string>("/ro/i.csv"));
    methods.call("export.invoices", Json::object(), [](auto) {});
    background.runAll();

    bool ended = false;
    dialogs.saveAnswers.push_back(std::optional<std::string>("/home/u/Documents/i.csv"));
    // Runs the export without the method table, showing that the event comes from `CsvExports`
    // itself and not from the method that answers the page.
    exports.run(CsvExportKind::Invoices, [&ended](const CsvExportOutcome&) { ended = true; });
    background.runAll();
    ASSERT_TRUE(ended);

    // Exact match: two events for four exports, in the order the files were written, each with its
    // kind, path and number of rows.
    EXPECT_THAT(
        events.events,
        ElementsAre(
            Event{"export.finished", {{"kind", "timeEntries"}, {"path", "/home/u/Documents/t.csv"}, {"rows", 1}}},
            Event{"export.finished", {{"kind", "invoices"}, {"path", "/home/u/Documents/i.csv"}, {"rows", 1}}}));
}

}  // namespace
}  // namespace brindle
