/*
 * Drives the invoice manager through its public calls and checks what reaches the fakes around it:
 * the stored text, the save dialog, the written files, the console and the backup requests. The
 * cases share a fixture that fills the store, loads the model and holds the clock at a fixed local
 * moment, and helpers that run one generation to its answer. A generation is followed from the
 * press through the save dialog and the issued-number record to the file and then the stored
 * invoice, with a stop or failure placed at several of these steps. Tests that write to the store
 * directly call open() or model.load() afterwards, so that the manager and the model take up the
 * new text.
 */
#include "invoicing/invoice_manager.hpp"

#include "core/issued_numbers.hpp"
#include "core/json_text.hpp"
#include "core/records.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "invoicing/testing/invoice_world.hpp"
#include "invoicing/testing/pdf_tools.hpp"
#include "invoicing/testing/png_attacks.hpp"
#include "invoicing/testing/png_maker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace brindle {
namespace {

using testing::localMoment;
using testing::ScopedTimeZone;

// Project "p" bills $100 an hour with a $50 deposit; "n" lacks its client. Four quarter-hours of "p"
// on 3 March 2025 (two of them "Design") and one of "n".
struct InvoiceManagerTest : ::testing::Test, testing::InvoiceWorld {
    // In New York this moment is 03:30 on 1 April in UTC, so a date taken from UTC would give
    // 2025-04-01 and the month 202504 where the tests expect 2025-03-31 and 202503.
    InvoiceManagerTest() : InvoiceWorld("America/New_York", {2025, 3, 31, 23, 30}) {
        store.set(keys::projects,
                  R"([{"id":"p","name":"Web","color":"blue","rate":100,"clientName":"Acme","clientAddress":"1 Road",)"
                  R"("deposit":50,"invoicePrefix":"W-"},{"id":"n","name":"Notes","color":"green","rate":10}])");
        // A slot is a quarter of an hour counted from midnight: 37 * 15 = 555 minutes, which is
        // 09:15. Of the entries of "p", "a" and "b" fall on 3 March, "d" on the 4th and "e" on the
        // 5th, so a test can split the month between two invoices. "b" and "e" have no description
        // on purpose.
        store.set(keys::timeEntries,
                  R"([{"id":"a","projectId":"p","day":"2025-03-03","timeSlot":36,"description":"Design"},)"
                  R"({"id":"b","projectId":"p","day":"2025-03-03","timeSlot":37},)"
                  R"({"id":"c","projectId":"n","day":"2025-03-03","timeSlot":36},)"
                  R"({"id":"d","projectId":"p","day":"2025-03-04","timeSlot":40,"description":"Design"},)"
                  R"({"id":"e","projectId":"p","day":"2025-03-05","timeSlot":41}])");
        // The world's objects exist before this body fills the store, so the model has to load
        // afterwards to see these projects and entries.
        model.load();
    }

    const InvoicePeriod march{"p", "2025-03-01", "2025-03-31"};

    // Returns what the callback received. An empty result means that no answer had come when the
    // call returned, as while a save dialog is held open; a refused press still gives an outcome,
    // with an error and no path.
    std::optional<GenerateOutcome> generate(const InvoicePeriod& period) {
        std::optional<GenerateOutcome> outcome;
        manager.generate(period, [&](GenerateOutcome o) { outcome = std::move(o); });
        return outcome;
    }
    // value() unwraps the result of the read itself, so a nullopt from here means that the key
    // holds nothing.
    std::optional<std::string> stored(std::string_view key) { return store.get(key).value(); }
    // The number of the invoice a generation saved to a file, "" when none was saved.
    std::string generatedNumber(const InvoicePeriod& period) {
        // The fake dialog answers from this queue in order, so the answer has to be there before
        // the press.
        dialogs.saveAnswers.push_back(std::optional<std::string>("/home/ana/invoice.pdf"));
        const auto outcome = generate(period);
        if (!outcome || !outcome->filePath) return "";
        // A generation appends its invoice, so the last element is the new one.
        return std::string(InvoiceRecord(manager.invoices().back()).invoiceNumber());
    }
    // By its row: invoices generated at the same fixed moment share their id.
    void deleteAt(std::size_t position) {
        manager.onInvoiceDelete(InvoiceRecord(manager.invoices().at(position)).id(), position);
    }
    // Needs at least one invoice: on an empty list size() - 1 would wrap round to the largest
    // index.
    void deleteNewest() { deleteAt(manager.invoices().size() - 1); }
};

// The expected figures follow from the fixture: four quarter-hours make 1 hour, 1 * $100 =
// $100.00, and the $50 deposit of a first invoice leaves $50.00 due.
TEST_F(InvoiceManagerTest, TheCreateTabShowsEveryPanelOfAFirstInvoice) {
    EXPECT_EQ(manager.today(), "2025-03-31");
    const Json view = manager.createView(march);
    EXPECT_EQ(view["projects"], Json::parse(R"j([{"id":"p","label":"Web"},{"id":"n","label":"Notes (Incomplete)"}])j"));
    EXPECT_EQ(view["incomplete"], false);
    EXPECT_EQ(view["entries"]["notice"], "Only uninvoiced entries will be included in the new invoice.");
    EXPECT_EQ(view["entries"]["count"], 4);
    // Row 1 is entry "b", the second slot of 3 March. Its missing description shows as
    // "Professional services", the same text that its line item gets.
    EXPECT_EQ(
        view["entries"]["rows"][1],
        Json::parse(R"({"invoiced":false,"date":"3/3/2025","time":"09:15","description":"Professional services"})"));
    EXPECT_EQ(view["summary"], Json::parse(R"({"totalHours":"1","excluded":null,"rate":"$100.00","subtotal":"$100.00",)"
                                           R"("amountDue":"$50.00","amountDueTone":"positive",)"
                                           R"("deposit":"Deposit Applied (First Invoice): -$50.00","note":null})"));
    EXPECT_EQ(view["refusal"], nullptr);
    // Entries are grouped by description, across days: "a" and "d" make 0.5 hours of "Design",
    // while "b" and "e", which have none, make the other 0.5.
    EXPECT_EQ(view["lineItems"],
              Json::parse(R"([{"description":"Design","hours":"0.5","rate":"$100.00","amount":"$50.00"},)"
                          R"({"description":"Professional services","hours":"0.5","rate":"$100.00",)"
                          R"("amount":"$50.00"}])"));
    EXPECT_EQ(view["nothingLeft"], false);
    EXPECT_EQ(view["canGenerate"], true);
}

TEST_F(InvoiceManagerTest, PanelsFollowTheFields) {
    // The flags say which panels are not null. A complete pair of dates is enough for the summary,
    // even when the period is reversed or holds no entry, while the entries and line items need at
    // least one entry. The incomplete project shows every panel and still cannot be invoiced.
    const struct {
        const char* name;
        InvoicePeriod period;
        bool entries, summary, lineItems, incomplete, canGenerate;
    } cases[] = {
        {"no project", {std::nullopt, "2025-03-01", "2025-03-31"}, false, false, false, false, false},
        {"an empty date field", {"p", "", "2025-03-31"}, false, false, false, false, false},
        {"reversed period", {"p", "2025-03-31", "2025-03-01"}, false, true, false, false, false},
        {"no entry in the period", {"p", "2025-04-01", "2025-04-30"}, false, true, false, false, false},
        {"an incomplete project", {"n", "2025-03-01", "2025-03-31"}, true, true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json view = manager.createView(c.period);
        EXPECT_EQ(!view["entries"].is_null(), c.entries);
        EXPECT_EQ(!view["summary"].is_null(), c.summary);
        EXPECT_EQ(!view["lineItems"].is_null(), c.lineItems);
        EXPECT_EQ(view["incomplete"], c.incomplete);
        EXPECT_EQ(view["canGenerate"], c.canGenerate);
        // An empty period is not the same as one that is fully billed: nothingLeft is for entries
        // that exist and are all invoiced already, as after a generation for the whole month.
        EXPECT_EQ(view["nothingLeft"], false);
        // The refusal stays null here although canGenerate is false, so one cannot be derived from
        // the other.
        EXPECT_EQ(view["refusal"], nullptr);
    }
    // A reversed period counts as one without entries, so its figures are zero and not negative.
    const Json reversed = manager.createView({"p", "2025-03-31", "2025-03-01"});
    EXPECT_EQ(reversed["summary"]["totalHours"], "0");
    EXPECT_EQ(reversed["summary"]["subtotal"], "$0.00");
}

TEST_F(InvoiceManagerTest, AGeneratedInvoiceIsStoredOnlyAfterItsFileWasWritten) {
    dialogs.saveAnswers.push_back(std::optional<std::string>("/home/ana/W-202503-001.pdf"));
    const auto outcome = generate(march);
    ASSERT_TRUE(outcome && outcome->filePath) << (outcome ? outcome->error : "no answer");
    EXPECT_EQ(dialogs.saveCalls.at(0).proposedName, "W-202503-001.pdf");
    EXPECT_TRUE(files.files.contains("/home/ana/W-202503-001.pdf"));
    // Compared as text, which fixes the member order as well. The id is the clock's milliseconds,
    // the due date lies 30 days after 31 March, and the entry list leaves out "c", which belongs
    // to "n". The deposit is stored apart from the subtotal: 100 - 50 = 50.
    EXPECT_EQ(stored(keys::invoices),
              R"([{"id":")" + std::to_string(clock.nowMs()) +
                  R"(","projectId":"p","invoiceNumber":"W-202503-001","invoiceDate":"2025-03-31",)"
                  R"("dueDate":"2025-04-30","periodStart":"2025-03-01","periodEnd":"2025-03-31","hours":1,"rate":100,)"
                  R"("subtotal":100,"deposit":50,"total":50,"status":"unsent","timeEntryIds":["a","b","d","e"]}])");
    // The issued number is written to the store as well, yet the whole generation asks for one
    // backup.
    EXPECT_EQ(backup.requests, 1);
    EXPECT_EQ(dialogs.messages,
              std::vector<std::string>{"Invoice generated successfully!\nSaved to: /home/ana/W-202503-001.pdf"});
    EXPECT_FALSE(manager.generating());

    // The entries are billed now, and the deposit was taken.
    const Json after = manager.createView(march);
    // The view is worked out again from the changed invoice list, without open(). All four entries
    // now count as excluded, and because "p" has an invoice, the deposit line gives way to the
    // note.
    EXPECT_EQ(after["nothingLeft"], true);
    EXPECT_EQ(after["canGenerate"], false);
    EXPECT_EQ(after["lineItems"], nullptr);
    EXPECT_EQ(after["entries"]["notice"],
              "⚠️ Entries with warning icons are already invoiced and will be excluded. "
              "Only uninvoiced entries will be included in the new invoice.");
    EXPECT_EQ(after["summary"]["totalHours"], "0");
    EXPECT_EQ(after["summary"]["excluded"], "(4 excluded)");
    EXPECT_EQ(after["summary"]["note"], "Note: Project deposit ($50.00) was applied to the first invoice");
    EXPECT_EQ(after["summary"]["deposit"], nullptr);
}

TEST_F(InvoiceManagerTest, AFailedOrCancelledSaveStoresNothing) {
    // A write can fail by reporting an error or by throwing. Both have to end as a message to the
    // user, with the manager ready for the next press.
    files.failures["/locked/W.pdf"] = "failed to write file: Permission denied";
    files.exceptions["/full/W.pdf"] = "std::bad_alloc";
    const struct {
        DialogResult answer;
        const char* message;
    } cases[] = {
        {std::optional<std::string>{}, "Error generating invoice: User cancelled save dialog"},
        {std::optional<std::string>("/locked/W.pdf"),
         "Error generating invoice: failed to write file: Permission denied"},
        {std::unexpected(std::string("dialog failed")), "Error generating invoice: dialog failed"},
        {std::optional<std::string>("/full/W.pdf"), "Error generating invoice: std::bad_alloc"},
    };
    for (const auto& c : cases) {
        dialogs.messages.clear();
        dialogs.saveAnswers.push_back(c.answer);
        const auto outcome = generate(march);
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(outcome->filePath);
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{c.message});
        // Only the invoice list is checked. The two cases that got as far as writing a file have
        // recorded their numbers as issued by then, so the store as a whole does change.
        EXPECT_EQ(stored(keys::invoices), std::nullopt);
        EXPECT_EQ(backup.requests, 0);
        // If the flag stayed set after a failure, the next round would be refused as a second
        // press and would show another message.
        EXPECT_FALSE(manager.generating());
    }
}

TEST_F(InvoiceManagerTest, APressWhileGeneratingOrForWhatCannotBeBilledDoesNothing) {
    // The fake now keeps the dialog's callback instead of answering it, which leaves the first
    // generation halfway.
    dialogs.holdSaves = true;
    EXPECT_FALSE(generate(march));  // waits for the save dialog
    EXPECT_TRUE(manager.generating());
    // The second press is answered within the call, and the count of save calls below shows that
    // it opened no dialog of its own.
    const auto second = generate(march);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->filePath);
    EXPECT_EQ(dialogs.saveCalls.size(), 1u);

    dialogs.heldSaves.front()(std::optional<std::string>("/home/ana/a.pdf"));
    EXPECT_FALSE(manager.generating());
    EXPECT_EQ(manager.invoices().size(), 1u);

    dialogs.holdSaves = false;
    // Four reasons to refuse: the month is fully billed by the invoice just made, the project is
    // incomplete, a date is empty, and the project id is unknown. No answer is queued for them,
    // since each must be turned down before the dialog opens; the save count stays at 1.
    for (const InvoicePeriod& refused :
         {march, InvoicePeriod{"n", "2025-03-01", "2025-03-31"}, InvoicePeriod{"p", "", "2025-03-31"},
          InvoicePeriod{"gone", "2025-03-01", "2025-03-31"}}) {
        const auto outcome = generate(refused);
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(outcome->filePath);
    }
    EXPECT_EQ(dialogs.saveCalls.size(), 1u);
    EXPECT_EQ(manager.invoices().size(), 1u);
}

TEST_F(InvoiceManagerTest, InvoiceDateDueDateAndNumberFollowTheLocalCalendarAt2330On31March) {
    for (const char* zoneName : {"UTC", "Pacific/Auckland", "America/Los_Angeles", "Asia/Kolkata"}) {
        // The zone must be in force before localMoment turns 23:30 into an instant and before the
        // manager works out its dates. In Los Angeles that instant is already 1 April in UTC, in
        // Auckland it is still the morning of 31 March.
        ScopedTimeZone local(zoneName);
        // Both keys have to go: the invoice would keep the entries billed, and the issued record
        // alone would push the next number to 002.
        store.remove(keys::invoices);
        store.remove(keys::issuedNumbers);
        manager.open();
        clock.set(localMoment(2025, 3, 31, 23, 30));
        dialogs.saveAnswers.push_back(std::optional<std::string>("/home/ana/x.pdf"));
        // The optional being set only says that an answer came. That the invoice was made shows in
        // the reads below, which need it in the list.
        ASSERT_TRUE(generate(march)) << zoneName;
        const InvoiceRecord invoice(manager.invoices().at(0));
        EXPECT_EQ(invoice.invoiceDate(), "2025-03-31") << zoneName;
        EXPECT_EQ(invoice.dueDate(), "2025-04-30") << zoneName;
        EXPECT_EQ(invoice.invoiceNumber(), "W-202503-001") << zoneName;
    }
}

TEST_F(InvoiceManagerTest, StatusChangesAndDeletionsKeepTheRestAndFreeEntries) {
    // The two invoices bill "a" and "b", hence 2 excluded. Invoice "2" names no project, so it
    // takes its entry out of the period without counting as an earlier invoice of "p". The member
    // "extra" stands for data that the manager does not know and has to keep.
    store.set(keys::invoices,
              R"([{"id":"1","projectId":"p","invoiceNumber":"W-202502-001","status":"paid",)"
              R"("timeEntryIds":["a"],"extra":true},{"id":"2","invoiceNumber":"W-202502-002","status":"sent",)"
              R"("timeEntryIds":["b"]}])");
    manager.open();
    EXPECT_EQ(manager.createView(march)["summary"]["excluded"], "(2 excluded)");

    manager.onInvoiceStatusChange("1", "ignored");
    EXPECT_EQ(stored(keys::invoices), R"([{"id":"1","projectId":"p","invoiceNumber":"W-202502-001","status":"ignored",)"
                                      R"("timeEntryIds":["a"],"extra":true},{"id":"2","invoiceNumber":"W-202502-002",)"
                                      R"("status":"sent","timeEntryIds":["b"]}])");
    const Json freed = manager.createView(march);
    // Ignoring invoice "1" frees "a", and only "b" is still excluded. The deposit becomes due
    // again, because an ignored invoice does not count as the project's first.
    EXPECT_EQ(freed["summary"]["excluded"], "(1 excluded)");
    EXPECT_EQ(freed["summary"]["deposit"],
              "Deposit Applied (First Invoice): -$50.00");  // only ignored ones left of "p"

    // No position is given, which is enough while a single invoice has the id.
    manager.onInvoiceDelete("2");
    EXPECT_EQ(manager.invoices().size(), 1u);
    EXPECT_EQ(manager.createView(march)["summary"]["excluded"], nullptr);
    EXPECT_EQ(backup.requests, 2);

    // One "W-" invoice is left, numbered 001: the next is 002, and after it 003, never a repeat.
    dialogs.saveAnswers.push_back(std::optional<std::string>("/home/ana/x.pdf"));
    ASSERT_TRUE(generate(march));
    // The invoice left is of 202502, so the 002 comes from the count of invoices whose number
    // begins with "W-", and an ignored one counts: 1 + 1 = 2.
    EXPECT_EQ(InvoiceRecord(manager.invoices().back()).invoiceNumber(), "W-202503-002");
}

// Numbers beyond what a double holds, and spacing and member order of another writer, stay as stored in
// every invoice that a change leaves alone.
TEST_F(InvoiceManagerTest, ChangesLeaveTheStoredTextOfEveryOtherInvoiceAsItWas) {
    // As a double, 1e999 would become infinity, the 39 digits below would be rounded and 1e-400
    // would become 0, so reading and writing these invoices as values would alter them.
    const std::string huge = R"({"id":"1","invoiceNumber":"X-202502-001","status":"sent","total":1e999})";
    const std::string wide =
        R"({"id":"2","invoiceNumber":"X-202502-002","status":"paid","total":123456789012345678901234567890123456789})";
    const std::string tiny = R"({"id":"3","invoiceNumber":"X-202502-003","status":"sent","total":1e-400})";
    const std::string odd = "{ \"timeEntryIds\" : [ \"x\" ],\n  \"status\":\"sent\" , \"id\" : \"4\"}";
    const std::string plain = R"({"id":"5","invoiceNumber":"X-202502-005","status":"unsent"})";
    const std::string sent = R"({"id":"5","invoiceNumber":"X-202502-005","status":"sent"})";
    // The spacing between the elements is uneven on purpose. A change writes them back joined by
    // bare commas, while the text inside each one stays as it was, the line break and spaces of
    // the odd one included.
    store.set(keys::invoices, "[ " + huge + " ,\n" + wide + "," + tiny + ",  " + odd + "," + plain + " ]");
    manager.open();

    manager.onInvoiceStatusChange("5", "sent");
    EXPECT_EQ(stored(keys::invoices), "[" + huge + "," + wide + "," + tiny + "," + odd + "," + sent + "]");
    manager.onInvoiceDelete("3");
    EXPECT_EQ(stored(keys::invoices), "[" + huge + "," + wide + "," + odd + "," + sent + "]");
    // The stored numbers begin with "X-", so they do not raise the count for "W-" and the new
    // invoice gets 001.
    ASSERT_EQ(generatedNumber(march), "W-202503-001");
    const std::string after = stored(keys::invoices).value();
    // The closing comma belongs to the comparison: it shows that the new invoice was added behind
    // the four kept ones, which makes the 5 counted below.
    const std::string kept = "[" + huge + "," + wide + "," + odd + "," + sent + ",";
    EXPECT_EQ(after.substr(0, kept.size()), kept);
    EXPECT_EQ(parseJson(after).value().size(), 5u);
    EXPECT_EQ(backup.requests, 3);
}

TEST_F(InvoiceManagerTest, AnUnreadableInvoiceListReadsAsEmptyAndTheHeaderAndLogoReachTheDocument) {
    store.set(keys::invoices, "not json");
    // The header block is stored as a JSON string, so the \n in this raw literal is an escape that
    // becomes a line break when it is read.
    store.set(keys::headerBlock, R"("Ana Lima Studio\nPorto")");
    const auto logo = testing::makePng({.width = 300,
                                        .height = 200,
                                        .colorType = PNG_COLOR_TYPE_RGB_ALPHA,
                                        .pattern = testing::PngSpec::Pattern::Logo});
    store.set(LogoStore::storageKey, "data:image/png;base64," + LogoStore::uint8ArrayToBase64(logo));
    // The header block was read when the manager was made, before this test stored one, so it has
    // to be opened again.
    manager.open();
    EXPECT_TRUE(manager.invoices().empty());
    EXPECT_EQ(manager.headerBlock(), "Ana Lima Studio\nPorto");

    dialogs.saveAnswers.push_back(std::optional<std::string>("/home/ana/x.pdf"));
    ASSERT_TRUE(generate(march));
    const std::string& pdf = files.files.at("/home/ana/x.pdf");
    const std::string path = testing::writeTempFile({pdf.begin(), pdf.end()}, "generated_invoice.pdf");
    const std::string text = testing::runTool("pdftotext " + path + " -").output;
    // The helper looks for the strings in this order and returns the first one it cannot find, so
    // an empty result means that they are all there and the header stands above the client and the
    // items.
    EXPECT_EQ(testing::firstMissingInOrder(text, {"Ana Lima Studio", "Porto", "Acme", "W-202503-001", "Design",
                                                  "Professional services", "$50.00"}),
              "");
    // The logo, 300 by 200 pixels, with its transparency as a soft mask.
    const std::string images = testing::runTool("pdfimages -list " + path).output;
    // The match includes the spacing between the columns of the tool's table, and the listing is
    // printed when it fails.
    EXPECT_NE(images.find("300   200  rgb"), std::string::npos) << images;
    EXPECT_NE(images.find("smask"), std::string::npos) << images;
}

TEST_F(InvoiceManagerTest, TheLogoIsPreparedOnAWorkerWhileTheWindowGoesOnAnswering) {
    // Held by the worker until the test lets it run: everything before runAll is the main thread's.
    testing::ManualBackground worker;
    // A second writer and manager over the same model, store and dialogs; only the place where
    // background work runs differs from the fixture's.
    InvoicePdfWriter slowWriter{logos, dialogs, files, worker, console, clock};
    InvoiceManager slowManager{model, store, backup, slowWriter, dialogs, clock, console};
    // This image ends up refused as unusable. The warning that goes with the refusal serves as a
    // marker: it appears on the console when the logo is actually read, be it on the main thread
    // or on the worker.
    const auto bomb = testing::inflationBomb(100, 100, 1u << 30);
    store.set(LogoStore::storageKey, "data:image/png;base64," + LogoStore::uint8ArrayToBase64(bomb));
    slowManager.open();

    std::optional<GenerateOutcome> outcome;
    slowManager.generate(march, [&](GenerateOutcome o) { outcome = std::move(o); });
    EXPECT_FALSE(outcome);
    EXPECT_EQ(worker.heldCount(), 1u);
    // The dialog opens only after the logo has been dealt with, so until the worker runs the user
    // has not been asked for a path.
    EXPECT_TRUE(dialogs.saveCalls.empty());
    const std::pair<Console::Level, std::string> leftOut{
        Console::Level::Warn, "Logo left out of the invoice: the file is not a usable PNG image"};
    EXPECT_EQ(std::ranges::count(console.lines, leftOut), 0) << "the logo was read on the main thread";

    // Meanwhile the other calls are answered at once, a second press included.
    EXPECT_EQ(slowManager.createView(march)["entries"]["count"], 4);
    std::optional<GenerateOutcome> second;
    slowManager.generate(march, [&](GenerateOutcome o) { second = std::move(o); });
    ASSERT_TRUE(second);
    EXPECT_EQ(second->error, "An invoice is being generated already");

    // Queued before the worker runs, because runAll carries the generation through the dialog to
    // its end within the call.
    dialogs.saveAnswers.push_back(std::optional<std::string>("/home/ana/x.pdf"));
    worker.runAll();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->filePath, "/home/ana/x.pdf");
    // An unusable logo does not stop the invoice: it is left out with one warning, and the file
    // and the record are still made.
    EXPECT_EQ(std::ranges::count(console.lines, leftOut), 1);
    EXPECT_EQ(slowManager.invoices().size(), 1u);
}

TEST_F(InvoiceManagerTest, TheNextNumberIsAboveEveryNumberIssuedWithItsExactPrefixAndMonth) {
    // The next number is one above the larger of two figures: the highest number issued with
    // exactly this prefix and month, and the count of stored invoices whose number begins with the
    // prefix. In "the count is higher", "W-2024-202501-007" and "W-X" both begin with "W-", so 2
    // beats the recorded 1 and gives 003.
    const struct {
        const char* name;
        const char* invoices;               // stored, or null for none
        std::optional<std::string> issued;  // the stored record, or none as in older stores
        const char* expected;
    } cases[] = {
        {"nothing issued", nullptr, std::nullopt, "W-202503-001"},
        {"every invoice deleted", nullptr, R"({"W-":{"202503":3}})", "W-202503-004"},
        {"no record: the stored invoices tell", R"([{"id":"1","invoiceNumber":"W-202503-004","status":"paid"}])",
         std::nullopt, "W-202503-005"},
        {"an unreadable record: the stored invoices tell",
         R"([{"id":"1","invoiceNumber":"W-202503-002","status":"sent"}])", "not json", "W-202503-003"},
        {"the count is higher", R"([{"id":"1","invoiceNumber":"W-2024-202501-007"},{"id":"2","invoiceNumber":"W-X"}])",
         R"({"W-":{"202503":1}})", "W-202503-003"},
        {"another month", nullptr, R"({"W-":{"202502":9}})", "W-202503-001"},
        {"a longer prefix", nullptr, R"({"W-2024-":{"202503":5}})", "W-202503-001"},
        {"a shorter prefix", nullptr, R"({"W":{"202503":5}})", "W-202503-001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every round sets up its own store, and open() makes the manager read the invoice list
        // again. The issued record needs no such step after being set here.
        store.remove(keys::invoices);
        store.remove(keys::issuedNumbers);
        if (c.invoices) store.set(keys::invoices, c.invoices);
        if (c.issued) store.set(keys::issuedNumbers, *c.issued);
        manager.open();
        EXPECT_EQ(generatedNumber(march), c.expected);
    }
}

TEST_F(InvoiceManagerTest, DeletingInvoicesNeverFreesTheirNumbers) {
    // An entry can be billed once at a time, so two invoices side by side need separate periods.
    // Deleting the second frees its entry, and the same period can be invoiced again.
    const InvoicePeriod first{"p", "2025-03-01", "2025-03-04"};
    const InvoicePeriod rest{"p", "2025-03-05", "2025-03-31"};
    EXPECT_EQ(generatedNumber(first), "W-202503-001");
    EXPECT_EQ(generatedNumber(rest), "W-202503-002");
    deleteNewest();
    EXPECT_EQ(generatedNumber(rest), "W-202503-003");
    deleteNewest();
    deleteNewest();
    EXPECT_TRUE(manager.invoices().empty());
    // With no invoices left the count alone would give 001; the recorded 3 makes it 004.
    EXPECT_EQ(generatedNumber(march), "W-202503-004");
    // The record keeps a single figure for a prefix and month, the highest one given.
    EXPECT_EQ(stored(keys::issuedNumbers), R"({"W-":{"202503":4}})");
}

TEST_F(InvoiceManagerTest, TwoPrefixesWhereOneBeginsTheOtherKeepTheirOwnRecord) {
    // "q" numbers with "W-2024-", which begins with "p"'s "W-".
    store.set(keys::projects, R"([{"id":"p","name":"Web","color":"blue","rate":100,"clientName":"Acme",)"
                              R"("clientAddress":"1 Road","invoicePrefix":"W-"},{"id":"q","name":"Old","color":"red",)"
                              R"("rate":10,"clientName":"Acme","clientAddress":"1 Road","invoicePrefix":"W-2024-"}])");
    store.set(keys::timeEntries, R"([{"id":"a","projectId":"p","day":"2025-03-03","timeSlot":36},)"
                                 R"({"id":"b","projectId":"q","day":"2025-03-03","timeSlot":36}])");
    // open() reads only the header block and the invoices, so the changed projects and time
    // entries need the model's own load.
    model.load();
    const InvoicePeriod old{"q", "2025-03-01", "2025-03-31"};
    EXPECT_EQ(generatedNumber(old), "W-2024-202503-001");
    EXPECT_EQ(generatedNumber(march), "W-202503-002");  // the count of "W-" takes in "W-2024-" numbers
    deleteNewest();
    // The count is back to 1, which would repeat 002, but the record holds 2 for "W-" and gives
    // 003.
    EXPECT_EQ(generatedNumber(march), "W-202503-003");
    deleteAt(0);
    // Neither figure is taken from the other prefix: the record of "W-2024-" stands at 1, whatever
    // "W-" has reached, so this is 002.
    EXPECT_EQ(generatedNumber(old), "W-2024-202503-002");
    EXPECT_EQ(stored(keys::issuedNumbers), R"({"W-2024-":{"202503":2},"W-":{"202503":3}})");
}

TEST_F(InvoiceManagerTest, ANumberOnAWrittenFileIsNeverGivenAgainAndACancelledSaveIssuesNone) {
    // Cancelled: nobody was given the number.
    dialogs.saveAnswers.push_back(std::optional<std::string>{});
    ASSERT_TRUE(generate(march));
    EXPECT_EQ(stored(keys::issuedNumbers), std::nullopt);

    // The process dies after the file is written, before the invoice is stored: the number stays issued.
    store.failWrites[std::string(keys::invoices)] = "killed";
    dialogs.saveAnswers.push_back(std::optional<std::string>("/home/ana/first.pdf"));
    ASSERT_TRUE(generate(march));
    ASSERT_TRUE(files.files.contains("/home/ana/first.pdf"));
    // The cancelled attempt used up no number, so 001 is offered again.
    EXPECT_EQ(dialogs.saveCalls.back().proposedName, "W-202503-001.pdf");
    store.failWrites.clear();
    // Opening again brings the list back to what the store holds, which never received the
    // invoice.
    manager.open();
    EXPECT_TRUE(manager.invoices().empty());
    EXPECT_EQ(generatedNumber(march), "W-202503-002");

    // A file that could not be written may have been written in part: its number is not given again either.
    deleteNewest();
    files.failures["/locked/x.pdf"] = "failed to write file: Permission denied";
    dialogs.saveAnswers.push_back(std::optional<std::string>("/locked/x.pdf"));
    ASSERT_TRUE(generate(march));
    // 003 went to the write that failed: the number is recorded before the writing starts and is
    // not taken back.
    EXPECT_EQ(generatedNumber(march), "W-202503-004");

    // A number that cannot be recorded is not printed.
    deleteNewest();
    dialogs.messages.clear();
    // Recording comes after the user has chosen a path and before the file is written, so a
    // failure here must leave no file behind.
    store.failWrites[std::string(keys::issuedNumbers)] = "disk full";
    dialogs.saveAnswers.push_back(std::optional<std::string>("/home/ana/unrecorded.pdf"));
    const auto refused = generate(march);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->filePath);
    EXPECT_FALSE(files.files.contains("/home/ana/unrecorded.pdf"));
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Error generating invoice: The invoice number could not be "
                                                         "recorded, so no file was written: disk full"});
    EXPECT_TRUE(manager.invoices().empty());
}

TEST_F(InvoiceManagerTest, ANumberIssuedWhileTheSaveDialogWasOpenIsNotPrinted) {
    dialogs.holdSaves = true;
    EXPECT_FALSE(generate(march));
    // The number 001 was fixed when the dialog opened, since it is part of the proposed file name.
    // The record now says that 1 is given, so the check made after the answer finds the number
    // taken and stops before writing.
    store.set(keys::issuedNumbers, R"({"W-":{"202503":1}})");  // a restore brought it in meanwhile
    dialogs.heldSaves.front()(std::optional<std::string>("/home/ana/late.pdf"));
    EXPECT_FALSE(files.files.contains("/home/ana/late.pdf"));
    EXPECT_TRUE(manager.invoices().empty());
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Error generating invoice: Invoice number W-202503-001 was "
                                                         "issued while the save dialog was open, so no file was "
                                                         "written. Generate the invoice again."});
    dialogs.holdSaves = false;
    EXPECT_EQ(generatedNumber(march), "W-202503-002");
}

TEST_F(InvoiceManagerTest, ARestoredOlderBackupFreesNoNumber) {
    // A copy of the store from before any number was issued, as an old backup would hold it.
    const KeyValueStore::Entries older = store.entries;
    EXPECT_EQ(generatedNumber(march), "W-202503-001");
    KeyValueStore::Entries restored = older;
    // Must come before replaceAll, which puts these entries in place of the current ones: it
    // carries the issued numbers over into the older set. Without it the store would have neither
    // an invoice nor a record, and 001 would be given twice.
    keepIssuedNumbers(store, restored);
    ASSERT_TRUE(store.replaceAll(restored));
    model.load();
    manager.open();
    EXPECT_TRUE(manager.invoices().empty());
    EXPECT_EQ(generatedNumber(march), "W-202503-002");
}

// Invoice "1" lists "a" and "b" and is "ignored"; "2" lists `otherLists` with `otherStatus`.
TEST_F(InvoiceManagerTest, AnIgnoredInvoiceStaysIgnoredWhileAnotherBillsItsTime) {
    // One shared entry is enough to keep invoice "1" ignored, wherever it stands in the other
    // list, and "draft" shows that a status other than "ignored" blocks the change. The last two
    // cases let it through: the other invoice is ignored itself, or it lists only "d", which "1"
    // does not.
    const struct {
        const char* otherStatus;
        const char* otherLists;
        std::optional<std::string> message;  // none when the click moves it on to "unsent"
    } cases[] = {
        {"unsent", R"(["b"])", R"(This time is billed again on invoice W-202503-002. This invoice stays "ignored".)"},
        {"paid", R"(["x","a"])", R"(This time is billed again on invoice W-202503-002. This invoice stays "ignored".)"},
        {"draft", R"(["a"])", R"(This time is billed again on invoice W-202503-002. This invoice stays "ignored".)"},
        {"ignored", R"(["a","b"])", std::nullopt},
        {"sent", R"(["d"])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.otherStatus) + " " + c.otherLists);
        const std::string list = std::string(R"([{"id":"1","invoiceNumber":"W-202503-001","status":"ignored",)"
                                             R"("timeEntryIds":["a","b"]},{"id":"2","invoiceNumber":"W-202503-002",)"
                                             R"("status":")") +
                                 c.otherStatus + R"(","timeEntryIds":)" + c.otherLists + "}]";
        store.set(keys::invoices, list);
        manager.open();
        dialogs.messages.clear();
        manager.onInvoiceStatusChange("1", "unsent");
        EXPECT_EQ(InvoiceRecord(manager.invoices()[0]).statusText(), c.message ? "ignored" : "unsent");
        EXPECT_EQ(dialogs.messages, c.message ? std::vector<std::string>{*c.message} : std::vector<std::string>{});
        if (c.message) {
            // A refused change leaves the stored list exactly as it was, character for character.
            EXPECT_EQ(stored(keys::invoices), list);
        }
    }
}

}  // namespace
}  // namespace brindle
