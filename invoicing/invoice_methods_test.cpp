#include "invoicing/invoice_methods.hpp"

#include "core/records.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "core/testing/method_call.hpp"

#include <gtest/gtest.h>

namespace brindle {
namespace {

// Project "p" with 120 quarter-hours on 3 and 4 March 2025.
struct InvoiceMethodsTest : ::testing::Test {
    // Runs after all the members below are built, so the model is loaded by hand once the store
    // holds the records.
    InvoiceMethodsTest() {
        store.set(keys::projects, R"([{"id":"p","name":"Web","color":"blue","rate":80,"clientName":"Acme",)"
                                  R"("clientAddress":"1 Road"}])");
        Json entries = Json::array();
        for (int i = 0; i < 120; ++i) {
            // Slots count quarter-hours from midnight, 96 to a day: entry 95 is slot 95 of 3 March
            // (95 × 15 minutes, 23:45) and entry 96 is slot 0 of 4 March. That leaves 96 entries
            // on the first day and 24 on the second.
            entries.push_back({{"id", std::to_string(i)},
                               {"projectId", "p"},
                               {"day", i < 96 ? "2025-03-03" : "2025-03-04"},
                               {"timeSlot", i % 96}});
        }
        store.set(keys::timeEntries, entries.dump());
        // Must follow both store.set calls: load takes the projects and entries from what the
        // store holds at that moment.
        model.load();
        addInvoiceMethods(methods, manager);
        addEInvoiceMethods(methods, eInvoices);
    }

    // Gives the handler's answer, or the text of its error reply. Calling value() on the result
    // therefore also asserts that the arguments were accepted.
    std::expected<Json, std::string> call(std::string_view method, const Json& params = Json::object()) {
        return testing::callMethod(methods, method, params);
    }

    // Covers the whole of March, so both days of entries fall inside it. Tests copy it before
    // adding `from` and `count`.
    const Json period = {{"projectId", "p"}, {"periodStart", "2025-03-01"}, {"periodEnd", "2025-03-31"}};

    // Declared first so the zone is set before anything that works out a local day. Lisbon is on
    // UTC in early March, so the clock below reads 7 March there too.
    testing::ScopedTimeZone zone{"Europe/Lisbon"};
    testing::MemoryStore store;
    testing::RecordingBackupScheduler backup;
    testing::RecordingConsole console;
    testing::ScriptedDialogs dialogs;
    testing::MemoryFiles files;
    testing::FakeClock clock{1'741'354'200'000};  // 2025-03-07T13:30Z
    testing::InlineBackground background;
    // Members are built in the order they are declared, and each object from here on takes earlier
    // ones in its constructor, so these lines cannot be reordered freely.
    AppModel model{store, backup, background, console};
    LogoStore logos{store, dialogs, files, background, console};
    InvoicePdfWriter writer{logos, dialogs, files, background, console, clock};
    InvoiceManager manager{model, store, backup, writer, dialogs, clock, console};
    EInvoiceExport eInvoices{manager, dialogs, files, console};
    // Last, so it is destroyed first: the handlers in it hold references to `manager` and
    // `eInvoices`.
    MethodTable methods;
};

TEST_F(InvoiceMethodsTest, TheEntriesTableComesInWindows) {
    EXPECT_EQ(call("invoice.open").value(), Json::parse(R"({"today":"2025-03-07","headerBlock":""})"));
    const Json view = call("invoice.createView", period).value();
    // The view tells the full number of entries but carries only the first 50 rows; the page
    // fetches the others with "invoice.periodRows".
    EXPECT_EQ(view["entries"]["count"], 120);
    EXPECT_EQ(view["entries"]["rows"].size(), 50u);

    Json range = period;
    // Three rows from 95 straddle midnight: row 95 is the last quarter-hour of 3 March and row 96
    // the first of 4 March.
    range["from"] = 95;
    range["count"] = 3;
    const Json rows = call("invoice.periodRows", range).value();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(
        rows[0],
        Json::parse(R"({"invoiced":false,"date":"3/3/2025","time":"23:45","description":"Professional services"})"));
    EXPECT_EQ(rows[1]["date"], "3/4/2025");
    range["from"] = 118;
    // 500 is the largest count accepted, so this is a valid call that runs past the end: 120 − 118
    // leaves 2 rows.
    range["count"] = 500;
    EXPECT_EQ(call("invoice.periodRows", range).value().size(), 2u);
    // A start beyond the last entry answers with an empty list, not an error, so a page that
    // scrolls with an outdated count still gets a reply.
    range["from"] = 1000;
    EXPECT_EQ(call("invoice.periodRows", range).value().size(), 0u);
}

TEST_F(InvoiceMethodsTest, MalformedCallsGetAnErrorReply) {
    // A valid period with a `from` but no `count`. The cases below copy it, so each one differs
    // from a good call only in the range value it sets.
    Json range = period;
    range["from"] = 0;
    const struct {
        const char* method;
        Json params;
    } cases[] = {
        {"invoice.createView", Json::object()},
        {"invoice.createView", {{"projectId", 5}, {"periodStart", ""}, {"periodEnd", ""}}},
        {"invoice.createView", {{"projectId", nullptr}, {"periodStart", nullptr}, {"periodEnd", ""}}},
        {"invoice.createView", {{"projectId", "p"}, {"periodStart", "2025-02-30"}, {"periodEnd", ""}}},
        {"invoice.generate", {{"projectId", "p"}, {"periodStart", "0"}, {"periodEnd", "9999"}}},
        {"invoice.periodRows", period},
        {"invoice.periodRows",
         [&] {
             Json p = range;
             p["count"] = 501;
             return p;
         }()},
        {"invoice.periodRows",
         [&] {
             Json p = range;
             p["count"] = 1.5;
             return p;
         }()},
        {"invoice.periodRows",
         [&] {
             Json p = range;
             p["count"] = 3;
             p["from"] = -1;
             return p;
         }()},
        {"invoice.generate", {{"projectId", "p"}}},
    };
    // An empty std::expected converts to false, so this asks for an error reply; the method and
    // its arguments are printed because the loop hides which case failed.
    for (const auto& c : cases) EXPECT_FALSE(call(c.method, c.params)) << c.method << " " << c.params.dump();
}

TEST_F(InvoiceMethodsTest, GenerationAnswersWithThePathAndANewToday) {
    // One answer is queued, for the one save dialog the first call opens.
    dialogs.saveAnswers.push_back(std::optional<std::string>("/home/ana/INV-202503-001.pdf"));
    EXPECT_EQ(call("invoice.generate", period).value(),
              Json::parse(R"({"success":true,"filePath":"/home/ana/INV-202503-001.pdf","today":"2025-03-07"})"));
    // The same period again is refused, yet the call still yields a value: the arguments are well
    // formed, so the reason travels in `error`. `today` is added only when a file path came back.
    EXPECT_EQ(call("invoice.generate", period).value(),
              Json::parse(R"({"success":false,"error":"This project and period cannot be invoiced"})"));
}

TEST_F(InvoiceMethodsTest, SavingAPdfAgainAnswersWithThePathAndNamesOneInvoice) {
    dialogs.saveAnswers.push_back(std::optional<std::string>("/home/ana/INV-202503-001.pdf"));
    ASSERT_TRUE(call("invoice.generate", period).value()["success"]);
    // The id is made during generation, so it is read back from the manager and not written into
    // the test.
    const Json id = InvoiceRecord(manager.invoices().at(0)).id();
    // Answers are used in order: a path for the first save, then an empty one, which stands for a
    // cancelled dialog.
    dialogs.saveAnswers = {std::optional<std::string>("/home/ana/copy.pdf"), std::optional<std::string>{}};
    EXPECT_EQ(call("invoice.savePdfAgain", {{"id", id}, {"index", 0}}).value(),
              Json::parse(R"({"success":true,"filePath":"/home/ana/copy.pdf"})"));
    // No index is given here: with a single invoice in the list, its id alone is enough to find
    // it.
    EXPECT_EQ(call("invoice.savePdfAgain", {{"id", id}}).value(),
              Json::parse(R"({"success":false,"error":"User cancelled save dialog"})"));
    EXPECT_EQ(call("invoice.savePdfAgain", {{"id", "gone"}}).value(),
              Json::parse(R"({"success":false,"error":"This invoice no longer exists"})"));
    // A missing `id` is a malformed call, unlike the id "gone" above, which is well formed but
    // matches nothing.
    EXPECT_FALSE(call("invoice.savePdfAgain", Json::object()));
    // Saving again writes another file for the same invoice and adds none to the list.
    EXPECT_EQ(manager.invoices().size(), 1u);
}

TEST_F(InvoiceMethodsTest, TheHistoryChangesOneInvoiceAtATimeAndTheHeaderBlockIsStoredAsTyped) {
    store.set(keys::invoices, R"([{"id":"1","projectId":"p","invoiceNumber":"INV-202502-001","status":"ignored",)"
                              R"("timeEntryIds":["0"]},{"id":"2","projectId":"p","invoiceNumber":"INV-202502-002",)"
                              R"("status":"draft"}])");
    // Makes the manager take up the invoices just written to the store.
    call("invoice.open");
    const Json rows = call("invoice.advanceStatus", {{"id", "2"}}).value()["rows"];
    // Invoice "2" is the second row. Both "draft" and "ignored" advance to "unsent", as this call
    // and the next one show.
    EXPECT_EQ(rows[1]["status"], "unsent");
    EXPECT_EQ(call("invoice.advanceStatus", {{"id", "1"}}).value()["rows"][0]["status"], "unsent");
    // Invoice "1" lists entry "0" in its `timeEntryIds`, and now that it is unsent the view leaves
    // that one entry out.
    EXPECT_EQ(call("invoice.createView", period).value()["summary"]["excluded"], "(1 excluded)");
    EXPECT_EQ(call("invoice.delete", {{"id", "1"}}).value()["count"], 1u);
    // An id that matches nothing skips the change but still answers with the whole view, so the
    // page ends up showing the current list.
    EXPECT_EQ(call("invoice.advanceStatus", {{"id", "gone"}}).value()["count"], 1u);
    EXPECT_EQ(call("invoice.details", {{"id", "gone"}}).value(), nullptr);
    EXPECT_EQ(call("invoice.details", {{"id", "2"}}).value()["project"]["name"], "Web");
    // Compared as exact text: the deletion and the new status have both reached the store, and the
    // remaining invoice keeps its other fields and their order.
    EXPECT_EQ(store.get(keys::invoices).value(),
              R"([{"id":"2","projectId":"p","invoiceNumber":"INV-202502-002","status":"unsent"}])");

    // Line breaks, a tab, a NUL and right-to-left text; a long header; the cleared header.
    const std::string mixed = std::string("Ana Lima\nPorto\t") + '\0' + " \u05e9\u05dc\u05d5\u05dd";
    // The NUL in `mixed` is appended as a char because a literal passed to std::string would end
    // there. The empty text comes last so the check after the loop sees a cleared header.
    for (const std::string& text : {mixed, std::string(100'000, 'x'), std::string()}) {
        ASSERT_TRUE(call("invoice.setHeaderBlock", {{"text", text}}));
        // Parsed before comparing, since the stored form is JSON and escapes the line break, tab
        // and NUL.
        EXPECT_EQ(Json::parse(*store.get(keys::headerBlock).value()), Json(text));
        EXPECT_EQ(call("invoice.open").value()["headerBlock"], text);
    }
    // Clearing the header stores an empty JSON string and does not remove the key.
    EXPECT_EQ(store.get(keys::headerBlock).value(), "\"\"");
    // Two status changes, one deletion and three header texts make 6. Opening, viewing and the
    // calls on "gone" ask for no backup.
    EXPECT_EQ(backup.requests, 6);
}

// The seller's tax details are stored at once under their own key, which the backup file carries with every other.
TEST_F(InvoiceMethodsTest, SellerDetailsAreStoredAndReadBack) {
    // With nothing stored, the VAT ID and tax number are still given, as empty texts, while the
    // e-invoice details are left out.
    EXPECT_EQ(call("invoice.sellerDetails").value(), Json::parse(R"({"vatId":"","taxNumber":""})"));
    ASSERT_TRUE(call("invoice.setSellerDetails", {{"vatId", "PT123456789"}, {"taxNumber", "12/345/67890"}}));
    EXPECT_EQ(store.get(keys::sellerDetails).value(), R"({"vatId":"PT123456789","taxNumber":"12/345/67890"})");
    EXPECT_EQ(call("invoice.sellerDetails").value(),
              Json::parse(R"({"vatId":"PT123456789","taxNumber":"12/345/67890"})"));
    // Only the one write asks for a backup; the two reads do not.
    EXPECT_EQ(backup.requests, 1);
    EXPECT_FALSE(call("invoice.setSellerDetails", {{"vatId", "PT1"}})) << "both are given";
}

// What an e-invoice needs of the seller is stored beside the tax details only when given, each detail trimmed; a
// country code and an IBAN are checked as typed, and a refused one changes nothing.
TEST_F(InvoiceMethodsTest, ASellersEInvoiceDetailsAreCheckedAndStored) {
    // The stray white space includes a tab and a no-break space, so trimming has to go beyond
    // plain blanks. The country code and IBAN are also put in capitals, and the IBAN loses its
    // inner spaces.
    const Json typed = {{"vatId", " DE123456789\t"},
                        {"taxNumber", ""},
                        {"legalName", "Lumen GmbH\u00a0"},
                        {"street", "Weg 1"},
                        {"postcode", "10115"},
                        {"city", "Berlin"},
                        {"countryCode", " de"},
                        {"iban", "de89 3704 0044 0532 0130 00"}};
    ASSERT_TRUE(call("invoice.setSellerDetails", typed));
    EXPECT_EQ(call("invoice.sellerDetails").value(),
              Json::parse(R"({"vatId":"DE123456789","taxNumber":"","legalName":"Lumen GmbH","street":"Weg 1",)"
                          R"("postcode":"10115","city":"Berlin","countryCode":"DE","iban":"DE89370400440532013000"})"));
    const std::string before = store.get(keys::sellerDetails).value().value_or("");
    // Each round spoils one field of details that were just accepted, so the error can only come
    // from that field. The IBAN keeps its length and differs in its last digit alone, which its
    // check digits catch.
    for (const auto& [field, text, message] :
         {std::tuple{"iban", "DE89 3704 0044 0532 0130 01", "IBAN is not valid: check its letters and digits."},
          std::tuple{"countryCode", "Deutschland", "Country code must be two letters, such as DE."}}) {
        Json wrong = typed;
        wrong[field] = text;
        const auto refused = call("invoice.setSellerDetails", wrong);
        ASSERT_FALSE(refused) << field;
        EXPECT_EQ(refused.error(), message);
    }
    // The fields are checked before the manager is given anything, so a refusal leaves the earlier
    // details whole.
    EXPECT_EQ(store.get(keys::sellerDetails).value(), before);
}

TEST_F(InvoiceMethodsTest, AnEInvoicesXmlIsExportedForItsHistoryRow) {
    store.set(keys::projects, R"([{"id":"p","name":"Web","color":"blue","rate":80,"clientName":"Acme",)"
                              R"("clientAddress":"1 Road","currency":"EUR","vatMode":"standard","vatRate":19,)"
                              R"("buyerCountryCode":"DE","eInvoice":true}])");
    // The constructor has already loaded the plain project; this second load replaces it with the
    // one that has a currency, VAT and a buyer country.
    model.load();
    ASSERT_TRUE(call("invoice.setSellerDetails", {{"vatId", "PT123456789"},
                                                  {"taxNumber", ""},
                                                  {"legalName", "Ana Lima"},
                                                  {"countryCode", "PT"},
                                                  {"iban", "PT50000201231234567890154"}}));
    dialogs.saveAnswers.push_back(std::optional<std::string>("/home/ana/INV-202503-001.pdf"));
    ASSERT_EQ(call("invoice.generate", period).value()["success"], true);
    const Json id = InvoiceRecord(manager.invoices().at(0)).id();
    // One path for the export that succeeds, then a cancelled dialog for the second.
    dialogs.saveAnswers = {std::optional<std::string>("/home/ana/INV-202503-001.xml"), std::optional<std::string>{}};
    EXPECT_EQ(call("invoice.exportEInvoiceXml", {{"id", id}, {"index", 0}}).value(),
              Json::parse(R"({"success":true,"filePath":"/home/ana/INV-202503-001.xml"})"));
    // at() throws if nothing was written under that path, so this line also checks that the file
    // exists.
    const std::string& xml = files.files.at("/home/ana/INV-202503-001.xml");
    EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << xml;
    EXPECT_NE(xml.find("<ram:Name>Acme</ram:Name>"), std::string::npos) << xml;
    EXPECT_EQ(call("invoice.exportEInvoiceXml", {{"id", id}}).value(),
              Json::parse(R"({"success":false,"error":"User cancelled save dialog"})"));
    EXPECT_FALSE(call("invoice.exportEInvoiceXml", Json::object()));
}

// Restored texts beyond their limits are kept as stored and shown cut: the history's rows, the widths taken from
// them, the details and the project choices stay small. Ids name records, so they travel whole.
TEST_F(InvoiceMethodsTest, TextsStoredBeyondTheirLimitAreShownCut) {
    // 4 + 99,995 characters make 99,999, as long as the project name below.
    const std::string longNumber = "INV-" + std::string(99'995, '7');
    const std::string longName(99'999, 'n');
    const std::string projects =
        R"([{"id":"p","name":")" + longName + R"(","color":"blue","clientName":")" + std::string(5'000, 'c') + R"("}])";
    const std::string invoices =
        R"([{"id":"1","projectId":"p","invoiceNumber":")" + longNumber + R"(","total":20,"status":"sent"}])";
    store.set(keys::projects, projects);
    store.set(keys::invoices, invoices);
    model.load();
    call("invoice.open");
    // A number is cut to 1,032 characters (4 + 1,028) and a name to 1,000, each followed by an
    // ellipsis.
    const std::string shownNumber = "INV-" + std::string(1'028, '7') + "…";
    const std::string shownName = std::string(1'000, 'n') + "…";

    const Json history = call("invoice.history").value();
    EXPECT_EQ(history["rows"][0]["number"], shownNumber);
    EXPECT_EQ(history["rows"][0]["project"], shownName);
    // The widths come from the cut number, so the column is sized for the text it really shows.
    EXPECT_EQ(history["widest"]["number"], Json::array({shownNumber}));
    // The cut texts add up to a few thousand bytes; the full number and name alone would take
    // about 200,000.
    EXPECT_LT(history.dump().size(), 10'000u);
    const Json project = call("invoice.details", {{"id", "1"}}).value()["project"];
    EXPECT_EQ(project["name"], shownName);
    EXPECT_EQ(project["client"], std::string(1'000, 'c') + "…");
    // The suffix is added after the name is cut, so a long name cannot push it out.
    EXPECT_EQ(call("invoice.createView", period).value()["projects"][0]["label"], shownName + " (Incomplete)");
    EXPECT_EQ(store.get(keys::invoices).value(), invoices);
    EXPECT_EQ(store.get(keys::projects).value(), projects);
}

// 250 invoices "0".."249" of project "p", numbered INV-0 to INV-249.
Json manyInvoices() {
    Json invoices = Json::array();
    for (int i = 0; i < 250; ++i) {
        const std::string id = std::to_string(i);
        invoices.push_back({{"id", id}, {"projectId", "p"}, {"invoiceNumber", "INV-" + id}, {"status", "unsent"}});
    }
    return invoices;
}

// Keeps the order of the rows, so comparing with numbersFrom checks both which rows came and how
// they are sorted.
std::vector<std::string> numbersOf(const Json& rows) {
    std::vector<std::string> numbers;
    for (const Json& row : rows) numbers.push_back(row["number"]);
    return numbers;
}

// `end` is excluded: numbersFrom(198, 202) gives INV-198 to INV-201, and equal bounds give an
// empty list.
std::vector<std::string> numbersFrom(int first, int end) {
    std::vector<std::string> numbers;
    for (int i = first; i < end; ++i) numbers.push_back("INV-" + std::to_string(i));
    return numbers;
}

TEST_F(InvoiceMethodsTest, TheHistoryComesInRangesThatFollowEveryChange) {
    store.set(keys::invoices, manyInvoices().dump());
    call("invoice.open");
    // Without a `from` the view starts at row 0 and carries 100 rows, while `count` still tells of
    // all 250.
    const Json first = call("invoice.history").value();
    EXPECT_EQ(first["count"], 250);
    EXPECT_EQ(first["from"], 0);
    EXPECT_EQ(numbersOf(first["rows"]), numbersFrom(0, 100));

    // `from` and `count` are what is asked; `first` and `end` bound the invoices expected. 240+500
    // stops at the end with 10 rows, and a start at or past 250 gives none.
    const struct {
        int from, count, first, end;
    } ranges[] = {{0, 3, 0, 3},         {120, 7, 120, 127}, {245, 5, 245, 250},
                  {240, 500, 240, 250}, {250, 10, 0, 0},    {1000, 3, 0, 0}};
    for (const auto& r : ranges) {
        const Json rows = call("invoice.historyRows", {{"from", r.from}, {"count", r.count}}).value();
        EXPECT_EQ(numbersOf(rows), numbersFrom(r.first, r.end)) << r.from << "+" << r.count;
    }

    // A change answers with the range the page shows, and later ranges see it.
    const Json advanced = call("invoice.advanceStatus", {{"id", "200"}, {"from", 198}, {"count", 4}}).value();
    EXPECT_EQ(advanced["from"], 198);
    EXPECT_EQ(numbersOf(advanced["rows"]), numbersFrom(198, 202));
    // The reply starts at row 198, so its row 2 is INV-200, moved on from "unsent".
    EXPECT_EQ(advanced["rows"][2]["status"], "sent");
    // Served from the kept rows, which have to be rebuilt once the invoice list changes; otherwise
    // this would still read "unsent".
    EXPECT_EQ(call("invoice.historyRows", {{"from", 200}, {"count", 1}}).value()[0]["status"], "sent");

    const Json afterDelete = call("invoice.delete", {{"id", "10"}, {"from", 248}, {"count", 10}}).value();
    EXPECT_EQ(afterDelete["count"], 249);
    // Rows after the deleted one move up by one, so INV-249 is now at 248 and is the only row left
    // in the range.
    EXPECT_EQ(numbersOf(afterDelete["rows"]), std::vector<std::string>{"INV-249"});
    EXPECT_EQ(numbersOf(call("invoice.historyRows", {{"from", 9}, {"count", 2}}).value()),
              (std::vector<std::string>{"INV-9", "INV-11"}));

    // A renamed project shows in the next range without any change to the invoices.
    RecordList renamed = {makeRecord(Json::parse(R"({"id":"p","name":"Web shop","color":"blue"})"))};
    // The new record is a different pointer, and that is what tells the kept rows to rebuild while
    // the invoice list stays the same.
    ASSERT_TRUE(model.setProjects(std::move(renamed)));
    EXPECT_EQ(call("invoice.historyRows", {{"from", 0}, {"count", 1}}).value()[0]["project"], "Web shop");

    // The list read again from the store replaces the kept rows.
    store.set(keys::invoices, R"([{"id":"x","projectId":"p","invoiceNumber":"INV-X"}])");
    // The projects do not change here, so the kept rows are replaced only because opening gives
    // the invoice list a new version.
    call("invoice.open");
    EXPECT_EQ(numbersOf(call("invoice.historyRows", {{"from", 0}, {"count", 5}}).value()),
              std::vector<std::string>{"INV-X"});
}

// Rows 0 and 1 have no id; rows 2 and 3 share the id "r". Each call names a row by its id and index; a call
// that names no single invoice changes nothing.
TEST_F(InvoiceMethodsTest, AHistoryCallChangesOnlyTheRowItNamesWhenIdsAreMissingOrRepeated) {
    store.set(keys::invoices, R"([{"invoiceNumber":"INV-1","status":"unsent","hours":1},)"
                              R"({"invoiceNumber":"INV-2","status":"unsent","hours":2},)"
                              R"({"id":"r","invoiceNumber":"INV-3","status":"unsent","hours":3},)"
                              R"({"id":"r","invoiceNumber":"INV-4","status":"unsent","hours":4}])");
    call("invoice.open");
    // The hours differ in each invoice, so they show which row was reached. An empty id stands for
    // an invoice without one.
    EXPECT_EQ(call("invoice.details", {{"id", ""}, {"index", 1}}).value()["hours"], "2");
    EXPECT_EQ(call("invoice.details", {{"id", "r"}, {"index", 3}}).value()["hours"], "4");
    // Two rows have no id, so without an index the call names no single invoice and answers null.
    EXPECT_EQ(call("invoice.details", {{"id", ""}}).value(), nullptr);

    // The steps share one list and run in order, so each expectation includes the changes before
    // it. Near the end "r" with index 1 removes INV-3; index 7 is then past the end, but INV-4 is
    // the only "r" left, so the id alone decides.
    const struct {
        const char* method;
        Json params;
        std::vector<std::string> rows;  // number and status of each row afterwards
    } steps[] = {
        {"invoice.advanceStatus",
         {{"id", ""}, {"index", 1}},
         {"INV-1 unsent", "INV-2 sent", "INV-3 unsent", "INV-4 unsent"}},
        {"invoice.advanceStatus",
         {{"id", "r"}, {"index", 3}},
         {"INV-1 unsent", "INV-2 sent", "INV-3 unsent", "INV-4 sent"}},
        // A stale index, whose row has another id, and an id without an index, which two rows share.
        {"invoice.advanceStatus",
         {{"id", ""}, {"index", 2}},
         {"INV-1 unsent", "INV-2 sent", "INV-3 unsent", "INV-4 sent"}},
        {"invoice.advanceStatus", {{"id", "r"}}, {"INV-1 unsent", "INV-2 sent", "INV-3 unsent", "INV-4 sent"}},
        {"invoice.delete", {{"id", "r"}}, {"INV-1 unsent", "INV-2 sent", "INV-3 unsent", "INV-4 sent"}},
        {"invoice.delete", {{"id", ""}, {"index", 0}}, {"INV-2 sent", "INV-3 unsent", "INV-4 sent"}},
        // One row is left without an id: the id alone names it, and so does a stale index.
        {"invoice.advanceStatus", {{"id", ""}}, {"INV-2 paid", "INV-3 unsent", "INV-4 sent"}},
        {"invoice.advanceStatus", {{"id", ""}, {"index", 2}}, {"INV-2 ignored", "INV-3 unsent", "INV-4 sent"}},
        {"invoice.delete", {{"id", "r"}, {"index", 1}}, {"INV-2 ignored", "INV-4 sent"}},
        {"invoice.delete", {{"id", "r"}, {"index", 7}}, {"INV-2 ignored"}},
    };
    for (const auto& step : steps) {
        const auto view = call(step.method, step.params);
        // A call that changes nothing still answers with a view, not an error.
        ASSERT_TRUE(view) << view.error();
        std::vector<std::string> rows;
        for (const Json& row : (*view)["rows"])
            rows.push_back(row["number"].get<std::string>() + " " + row["status"].get<std::string>());
        EXPECT_EQ(rows, step.rows) << step.method << " " << step.params.dump();
    }
    // Negative, fractional and text indexes are refused outright. They are not treated as stale
    // ones, which could fall back on the id and change the one invoice left.
    for (const Json& index : {Json(-1), Json(0.5), Json("0")}) {
        EXPECT_FALSE(call("invoice.delete", {{"id", ""}, {"index", index}})) << index.dump();
        EXPECT_FALSE(call("invoice.advanceStatus", {{"id", ""}, {"index", index}})) << index.dump();
    }
    // INV-2 went from unsent to sent, paid and ignored in three steps, and the refused calls above
    // left it there.
    EXPECT_EQ(store.get(keys::invoices).value(), R"([{"invoiceNumber":"INV-2","status":"ignored","hours":2}])");
}

TEST_F(InvoiceMethodsTest, MalformedHistoryRangesGetAnErrorReply) {
    const Json cases[] = {
        {{"count", 3}},
        {{"from", 0}},
        {{"from", 0}, {"count", 501}},
        {{"from", -1}, {"count", 3}},
        {{"from", 0.5}, {"count", 3}},
    };
    for (const Json& range : cases) {
        EXPECT_FALSE(call("invoice.historyRows", range)) << range.dump();
        Json change = range;
        change["id"] = "1";
        // A change reads a range only when `from` is present. With `count` alone it would answer
        // with the first rows, so that case is an error for "invoice.historyRows" only.
        if (range.contains("from")) {
            EXPECT_FALSE(call("invoice.delete", change)) << change.dump();
        }
    }
}

}  // namespace
}  // namespace brindle
