/*
 * Drives the tracker's calls as the page does: JSON parameters go in by method name, and the JSON
 * reply or error text is checked. Behind the method table stand a real model and tracker over a
 * store in memory, a fixed clock and a fixed time zone, so ids, week titles and start times are
 * exact. Each test gets a fresh fixture with two projects and one entry, and begins by calling
 * "tracker.open", as the page does, before it changes anything. Many checks read the stored text
 * as well as the reply, because a refused call must leave both lists as they were.
 */
#include "tracking/tracker_methods.hpp"

#include "core/records.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "core/testing/method_call.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace brindle {
namespace {

struct TrackerMethodsTest : ::testing::Test {
    TrackerMethodsTest() {
        // "x" is no palette colour, so Beta's card carries a null colour while the stored text
        // keeps "x".
        store.set(keys::projects, R"([{"id":"1","name":"Alpha","color":"blue"},{"id":"2","name":"Beta","color":"x"}])");
        // The only entry belongs to Beta, so Alpha starts with no hours. Slot 36 is 36 x 15 = 540
        // minutes after midnight, 09:00.
        store.set(keys::timeEntries, R"([{"id":"a","projectId":"2","day":"2024-01-08","timeSlot":36}])");
        // Loading comes after both lists are stored, or the model would start without them. By now
        // the tracker is built and has registered its index preparation with the model, so this
        // load goes through that too.
        model.load();
        addTrackerMethods(methods, tracker);
    }

    std::expected<Json, std::string> call(std::string_view method, const Json& params = Json::object()) {
        return testing::callMethod(methods, method, params);
    }
    // The outer result says whether the store could be read, and value() throws if not. The
    // optional inside is empty when the key is absent, which is how a removed selection shows.
    std::optional<std::string> stored(std::string_view key) { return store.get(key).value(); }

    // In January London is on UTC, so the local times in the expected texts match the clock.
    testing::ScopedTimeZone zone{"Europe/London"};
    testing::MemoryStore store;
    testing::RecordingBackupScheduler backup;
    testing::RecordingConsole console;
    testing::FakeClock clock;  // Monday 8 January 2024, 08:00 UTC
    testing::InlineBackground background;
    // The model and the tracker are handed the members above them, so the order of declaration
    // matters: members are built from top to bottom and destroyed in reverse. The method table
    // comes last because its handlers refer to the tracker.
    AppModel model{store, backup, background, console};
    testing::ScriptedDialogs dialogs;
    TimeTracker tracker{model, store, clock, console, dialogs};
    MethodTable methods;
};

TEST_F(TrackerMethodsTest, EveryCallAnswersWithTheWholeState) {
    const auto opened = call("tracker.open");
    // ASSERT ends the test on a refused call; the lines below read the reply's value, which is
    // undefined when it holds an error.
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ((*opened)["selectedProject"], nullptr);
    // One entry is a quarter of an hour, so Beta shows 0.25 and Alpha 0.00.
    EXPECT_EQ((*opened)["projects"], Json::parse(R"([{"id":"1","name":"Alpha","color":"blue","hours":"0.00"},)"
                                                 R"({"id":"2","name":"Beta","color":null,"hours":"0.25"}])"));
    EXPECT_EQ((*opened)["totalHours"], "0.25");
    EXPECT_EQ((*opened)["week"]["title"], "Week of 1/8 - 14");
    EXPECT_EQ((*opened)["week"]["empty"]["look"], "unavailable");

    const auto selected = call("tracker.selectProject", {{"projectId", "2"}});
    ASSERT_TRUE(selected) << selected.error();
    EXPECT_EQ((*selected)["selectedProject"], "2");
    EXPECT_EQ((*selected)["week"]["filled"].size(), 1u);
    // The selection is kept as raw text, not as JSON, so there are no quotes around the 2.
    EXPECT_EQ(stored(keys::selectedProject), "2");

    const auto next = call("tracker.navigateWeek", {{"direction", "next"}});
    ASSERT_TRUE(next) << next.error();
    EXPECT_EQ((*next)["week"]["title"], "Week of 1/15 - 21");
    EXPECT_TRUE((*next)["week"]["filled"].empty());
    EXPECT_EQ((*call("tracker.currentWeek"))["week"]["title"], "Week of 1/8 - 14");
    // A null id is a valid argument and clears the selection. The tracker then removes the key
    // instead of storing an empty text, which the next check relies on.
    EXPECT_EQ((*call("tracker.selectProject", {{"projectId", nullptr}}))["selectedProject"], nullptr);
    EXPECT_EQ(stored(keys::selectedProject), std::nullopt);
}

// Beta already holds slot 36, so saving Alpha there shows that two projects can share a cell and
// that saving or deleting touches only the selected one's entries.
TEST_F(TrackerMethodsTest, CellsAreSavedAndDeletedByTheirKeysForTheSelectedProject) {
    call("tracker.open");
    call("tracker.selectProject", {{"projectId", "1"}});
    const auto saved =
        call("tracker.saveCells", {{"cells", {"2024-01-08|36", "2024-01-08|37"}}, {"description", "Design"}});
    ASSERT_TRUE(saved) << saved.error();
    // Slot 36 counts both projects in its tooltip, slot 37 only Alpha. Column 0 is Monday, the
    // first day of the week shown.
    EXPECT_EQ(
        (*saved)["week"]["filled"],
        Json::parse(R"json([{"column":0,"slot":36,"text":"Design","tooltip":"Alpha - Design (2 projects total)"},)json"
                    R"json({"column":0,"slot":37,"text":"Design","tooltip":"Alpha - Design"}])json"));
    EXPECT_EQ((*saved)["projects"][0]["hours"], "0.50");

    // The second cell is empty. Such a cell is skipped, so the call still succeeds and removes
    // only Alpha's entry in slot 37.
    const auto deleted = call("tracker.deleteCells", {{"cells", {"2024-01-08|37", "2024-01-09|0"}}});
    ASSERT_TRUE(deleted) << deleted.error();
    EXPECT_EQ((*deleted)["week"]["filled"].size(), 1u);
    // What remains is slot 36 twice, once for each project: 2 x 0.25.
    EXPECT_EQ((*deleted)["totalHours"], "0.50");
}

// Each case is wrong in one way only, so the error text shows which check refused it.
TEST_F(TrackerMethodsTest, BadCallsAreRefusedWithoutChangingAnything) {
    call("tracker.open");
    struct Case {
        const char* method;
        Json params;
        const char* error;
    };
    // The first case needs the selection to be still empty: its cells and description are valid,
    // and these are checked before the selection. A day has 96 quarter hours, numbered from 0, so
    // slot 96 is just past the end. A project's name is not a settings field, as renaming has a
    // call of its own.
    const Case cases[] = {
        {"tracker.saveCells", {{"cells", {"2024-01-08|36"}}, {"description", ""}}, "no project is selected"},
        {"tracker.navigateWeek", {{"direction", "up"}}, "invalid args: `direction` must be \"prev\" or \"next\""},
        {"tracker.selectProject", {{"projectId", 5}}, "invalid args: `projectId` must be a string or null"},
        {"tracker.deleteCells", {{"cells", "2024-01-08|36"}}, "invalid args: `cells` must be a list of cell keys"},
        {"tracker.deleteCells", {{"cells", {"2024-01-08|96"}}}, "invalid args: `cells` must be a list of cell keys"},
        {"tracker.deleteCells", {{"cells", {"2024-13-08|1"}}}, "invalid args: `cells` must be a list of cell keys"},
        {"tracker.updateProject", {{"id", "1"}, {"fields", "x"}}, "invalid args: `fields` must be an object"},
        {"tracker.addProject", {{"color", "red"}}, "invalid args: missing required key name"},
        {"tracker.editProjectSetting",
         {{"id", "1"}, {"field", "name"}, {"text", "x"}},
         "invalid args: `field` must be a project settings field"},
        {"tracker.editProjectSetting", {{"id", "1"}, {"field", "rate"}}, "invalid args: missing required key text"},
        {"tracker.renameProject", {{"id", "1"}, {"name", 5}}, "invalid args: `name` must be a string"},
    };
    // Taken after the page was opened, so that only the refused calls lie between these copies and
    // the comparison at the end.
    const auto entries = stored(keys::timeEntries);
    const auto projects = stored(keys::projects);
    for (const auto& c : cases) {
        const auto reply = call(c.method, c.params);
        ASSERT_FALSE(reply) << c.method;
        EXPECT_EQ(reply.error(), c.error) << c.method;
    }
    // With a project selected, the valid first cell could be saved. It is not, because the whole
    // list is parsed before the tracker is called, so one bad key refuses them all.
    call("tracker.selectProject", {{"projectId", "1"}});
    EXPECT_FALSE(call("tracker.saveCells", {{"cells", {"2024-01-08|36", 7}}, {"description", ""}}));
    EXPECT_EQ(stored(keys::timeEntries), entries);
    EXPECT_EQ(stored(keys::projects), projects);
}

TEST_F(TrackerMethodsTest, ProjectsAreAddedUpdatedAndDeleted) {
    call("tracker.open");
    const auto added = call("tracker.addProject", {{"name", " Gamma "}});
    ASSERT_TRUE(added) << added.error();
    EXPECT_EQ((*added)["added"], true);
    // The id is the clock's time in milliseconds, 8 January 2024, 08:00 UTC. The name keeps its
    // spaces: adding stores it as typed, while renaming trims it.
    EXPECT_EQ((*added)["projects"][2], Json::parse(R"({"id":"1704700800000","name":" Gamma ","color":"green",)"
                                                   R"("hours":"0.00"})"));
    // A blank name is not an error: the call succeeds, says that nothing was added and still sends
    // the cards.
    const auto blank = call("tracker.addProject", {{"name", " \t "}});
    EXPECT_EQ((*blank)["added"], false);
    EXPECT_EQ((*blank)["projects"].size(), 3u);
    const auto updated = call("tracker.updateProject", {{"id", "2"}, {"fields", {{"color", "teal"}}}});
    EXPECT_EQ((*updated)["projects"][1]["color"], "teal");
    // Deleting Beta takes its entry with it, so the total falls from 0.25 to 0.00. Alpha and Gamma
    // remain.
    const auto deleted = call("tracker.deleteProject", {{"id", "2"}});
    EXPECT_EQ((*deleted)["projects"].size(), 2u);
    EXPECT_EQ((*deleted)["totalHours"], "0.00");
}

// The page keeps its week and selection and takes the cards and the total from this answer.
TEST_F(TrackerMethodsTest, AddingAProjectAnswersWithTheCardsAndTheTotalOfEveryProject) {
    call("tracker.open");
    call("tracker.selectProject", {{"projectId", "2"}});
    const auto added = call("tracker.addProject", {{"name", "Gamma"}});
    ASSERT_TRUE(added) << added.error();
    // The reply is compared whole, so a week or a selection added to it would fail here. The total
    // spans all projects, not just the selected one.
    EXPECT_EQ(*added, Json::parse(R"({"added":true,"projects":[)"
                                  R"({"id":"1","name":"Alpha","color":"blue","hours":"0.00"},)"
                                  R"({"id":"2","name":"Beta","color":null,"hours":"0.25"},)"
                                  R"({"id":"1704700800000","name":"Gamma","color":"green","hours":"0.00"}],)"
                                  R"("totalHours":"0.25"})"));
}

TEST_F(TrackerMethodsTest, TheSettingsFormStoresEachTypedFieldAndRenamesOnlyOnSave) {
    call("tracker.open");
    // Members that the stored project lacks come back as empty texts, not as null.
    EXPECT_EQ(*call("tracker.projectSettings", {{"id", "1"}}),
              Json::parse(R"({"name":"Alpha","rate":"","clientName":"","clientAddress":"","clientEmail":"",)"
                          R"("invoicePrefix":"","defaultWorkDescription":"","deposit":""})"));
    // The rate is typed three times to show that each edit replaces the last and that an emptied
    // rate is stored as 0. The deposit "1e2" is read as the number 100.
    const std::tuple<const char*, const char*> typed[] = {
        {"rate", "12,5"}, {"clientAddress", "1 Main St\nTown"}, {"rate", "7"}, {"rate", ""}, {"deposit", "1e2"}};
    for (const auto& [field, text] : typed) {
        ASSERT_TRUE(call("tracker.editProjectSetting", {{"id", "1"}, {"field", field}, {"text", text}}));
    }
    const std::string alpha =
        R"({"id":"1","name":"Alpha","color":"blue","rate":0,"clientAddress":"1 Main St\nTown","deposit":100})";
    // Comparing text rather than parsed JSON also pins the order of members: the rate stays where
    // its first edit put it, before the address. The comma after the brace shows that Beta still
    // follows.
    EXPECT_TRUE(stored(keys::projects)->starts_with("[" + alpha + ",")) << *stored(keys::projects);
    EXPECT_EQ((*call("tracker.projectSettings", {{"id", "1"}}))["deposit"], "100");

    EXPECT_EQ((*call("tracker.renameProject", {{"id", "1"}, {"name", "  Renamed  "}}))["projects"][0]["name"],
              "Renamed");
    // A blank name leaves the old one in place, and the call still succeeds.
    EXPECT_EQ((*call("tracker.renameProject", {{"id", "1"}, {"name", "   "}}))["projects"][0]["name"], "Renamed");
    // A project that no longer exists gives null rather than an error.
    EXPECT_EQ(*call("tracker.projectSettings", {{"id", "gone"}}), nullptr);
}

// The billing fields are typed into the same form: each is checked and stored as its member, and the form's billing
// part shows them back with what stops an invoice.
TEST_F(TrackerMethodsTest, BillingFieldsAreStoredAsCheckedAndShownWithTheirNotice) {
    call("tracker.open");
    EXPECT_EQ(
        *call("tracker.projectBilling", {{"id", "1"}}),
        Json::parse(
            R"({"currency":"","invoiceLanguage":"","vatMode":"","vatRate":"","vatExemptReason":"",)"
            R"("clientVatId":"","paymentTermsDays":"","currencySymbol":"$","clientVatIdWarning":null,"notice":null})"));
    const std::tuple<const char*, const char*> typed[] = {
        {"currency", " eur "}, {"vatMode", "reverseCharge"}, {"vatRate", "19.5"}, {"paymentTermsDays", "14"}};
    for (const auto& [field, text] : typed) {
        ASSERT_TRUE(call("tracker.editProjectSetting", {{"id", "1"}, {"field", field}, {"text", text}})) << field;
    }
    // This value breaks both parts of the rule: it is above 100 and has three decimals. The checks
    // below find 19.5 still stored.
    const auto refused = call("tracker.editProjectSetting", {{"id", "1"}, {"field", "vatRate"}, {"text", "100.001"}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "VAT rate must be a number from 0 to 100 with up to two decimals.");
    // The currency is stored trimmed and in capitals. The rate and the payment days are stored as
    // numbers, although the form shows them as texts again.
    EXPECT_TRUE(stored(keys::projects)
                    ->starts_with(R"([{"id":"1","name":"Alpha","color":"blue","currency":"EUR",)"
                                  R"("vatMode":"reverseCharge","vatRate":19.5,"paymentTermsDays":14},)"))
        << *stored(keys::projects);
    const Json billing = *call("tracker.projectBilling", {{"id", "1"}});
    EXPECT_EQ(billing["currency"], "EUR");
    EXPECT_EQ(billing["currencySymbol"], "€");
    EXPECT_EQ(billing["vatRate"], "19.5");
    EXPECT_EQ(billing["paymentTermsDays"], "14");
    // Reverse charge was chosen above without a client VAT ID, so the notice names what is
    // missing.
    EXPECT_EQ(billing["notice"], "Reverse charge needs the client's VAT ID: enter it in the project settings.");

    // A German VAT ID has nine digits after DE, so five draw a warning. The notice still clears,
    // because it asks only for an ID to be present.
    ASSERT_TRUE(call("tracker.editProjectSetting", {{"id", "1"}, {"field", "clientVatId"}, {"text", " DE12345 "}}));
    const Json warned = *call("tracker.projectBilling", {{"id", "1"}});
    EXPECT_EQ(warned["clientVatId"], "DE12345");
    EXPECT_EQ(warned["clientVatIdWarning"], "This does not look like a VAT ID of DE. Please check it.");
    EXPECT_EQ(warned["notice"], nullptr) << "a doubtful ID is still an ID";
    EXPECT_EQ(*call("tracker.projectBilling", {{"id", "gone"}}), nullptr);

    ASSERT_TRUE(call("tracker.editProjectSetting", {{"id", "1"}, {"field", "eInvoice"}, {"text", "true"}}));
    ASSERT_TRUE(call("tracker.editProjectSetting", {{"id", "1"}, {"field", "buyerCountryCode"}, {"text", "de"}}));
    // The refused single letter must not replace the "DE" stored just before, which the form view
    // below confirms.
    const auto badCountry =
        call("tracker.editProjectSetting", {{"id", "1"}, {"field", "buyerCountryCode"}, {"text", "D"}});
    ASSERT_FALSE(badCountry);
    EXPECT_EQ(badCountry.error(), "Country code must be two letters, such as DE.");
    EXPECT_EQ(*call("tracker.projectEInvoice", {{"id", "1"}}),
              Json::parse(R"({"eInvoice":true,"buyerCountryCode":"DE","buyerReference":""})"));
    EXPECT_EQ(*call("tracker.projectEInvoice", {{"id", "gone"}}), nullptr);

    const Json currencies = *call("tracker.currencies");
    // A loose lower bound, so that the list of currencies can change without breaking the test.
    EXPECT_GT(currencies.size(), 100u);
    EXPECT_TRUE(std::ranges::find(currencies, Json{{"code", "JPY"}, {"name", "Japanese Yen"}}) != currencies.end());
}

// What the user types is refused beyond its field's limit, with the message shown beside the field, and nothing
// changes; at the limit it is taken.
TEST_F(TrackerMethodsTest, TypedTextsBeyondTheirFieldsLimitAreRefusedWithTheFieldsMessage) {
    call("tracker.open");
    // The selection serves twice: the last check on the refused calls expects it unchanged, and
    // saving a cell further down needs it.
    call("tracker.selectProject", {{"projectId", "1"}});
    const std::string name = "Project name is too long (at most 1,000 characters).";
    const std::string description = "Description is too long (at most 10,000 characters).";
    const auto text = [](std::size_t characters) { return std::string(characters, 'x'); };
    struct Case {
        const char* method;
        Json params;
        std::string error;
    };
    // The leading space makes 1,001 characters, which adding refuses because it measures the name
    // untrimmed. The update pairs a valid colour with a name that is too long, and neither may be
    // stored. Ids over the limit get an "invalid args" error instead of a message for a form
    // field.
    const Case cases[] = {
        {"tracker.addProject", {{"name", text(1'001)}}, name},
        {"tracker.addProject", {{"name", " " + text(1'000)}}, name},  // stored as typed
        {"tracker.renameProject", {{"id", "1"}, {"name", text(1'001)}}, name},
        {"tracker.updateProject", {{"id", "1"}, {"fields", {{"color", "red"}, {"name", text(1'001)}}}}, name},
        {"tracker.editProjectSetting",
         {{"id", "1"}, {"field", "clientName"}, {"text", text(1'001)}},
         "Client name is too long (at most 1,000 characters)."},
        {"tracker.editProjectSetting",
         {{"id", "1"}, {"field", "clientEmail"}, {"text", text(1'001)}},
         "Client email is too long (at most 1,000 characters)."},
        {"tracker.editProjectSetting",
         {{"id", "1"}, {"field", "invoicePrefix"}, {"text", text(1'001)}},
         "Invoice number prefix is too long (at most 1,000 characters)."},
        {"tracker.editProjectSetting",
         {{"id", "1"}, {"field", "defaultWorkDescription"}, {"text", text(10'001)}},
         "Default work description is too long (at most 10,000 characters)."},
        {"tracker.saveCells", {{"cells", {"2024-01-08|36"}}, {"description", text(10'001)}}, description},
        {"tracker.selectProject",
         {{"projectId", text(1'001)}},
         "invalid args: `projectId` holds a text longer than 1,000 characters"},
        {"tracker.deleteProject",
         {{"id", text(1'001)}},
         "invalid args: `id` holds a text longer than 1,000 characters"},
    };
    const auto entries = stored(keys::timeEntries);
    const auto projects = stored(keys::projects);
    for (const auto& c : cases) {
        const auto reply = call(c.method, c.params);
        ASSERT_FALSE(reply) << c.method;
        EXPECT_EQ(reply.error(), c.error) << c.method;
    }
    EXPECT_EQ(stored(keys::timeEntries), entries);
    EXPECT_EQ(stored(keys::projects), projects);
    EXPECT_EQ(stored(keys::selectedProject), "1");

    // The accented name holds 1,000 characters in 2,000 bytes; the renamed one is 1,000 once trimmed.
    std::string accented;
    for (int i = 0; i < 1'000; ++i) accented += "\xC3\xA9";
    ASSERT_TRUE(call("tracker.addProject", {{"name", text(1'000)}}));
    ASSERT_TRUE(call("tracker.addProject", {{"name", accented}}));
    // 1,004 characters as typed, but renaming trims before it measures, so this is exactly at the
    // limit.
    ASSERT_TRUE(call("tracker.renameProject", {{"id", "1"}, {"name", "  " + text(1'000) + "  "}}));
    ASSERT_TRUE(call("tracker.editProjectSetting", {{"id", "1"}, {"field", "clientName"}, {"text", text(1'000)}}));
    // The address may be far longer than the other texts here, which is why no refusal above
    // covers it.
    ASSERT_TRUE(call("tracker.editProjectSetting", {{"id", "1"}, {"field", "clientAddress"}, {"text", text(100'000)}}));
    ASSERT_TRUE(
        call("tracker.editProjectSetting", {{"id", "1"}, {"field", "defaultWorkDescription"}, {"text", text(10'000)}}));
    ASSERT_TRUE(call("tracker.saveCells", {{"cells", {"2024-01-08|36"}}, {"description", text(10'000)}}));
    // Index 0 is the renamed Alpha, 1 is Beta, and 2 and 3 are the projects just added, in that
    // order.
    const Json list = Json::parse(*stored(keys::projects));
    EXPECT_EQ(list[0]["name"], text(1'000));
    EXPECT_EQ(list[0]["clientAddress"], text(100'000));
    EXPECT_EQ(list[2]["name"], text(1'000));
    EXPECT_EQ(list[3]["name"], accented);
}

// A text stored beyond its limit (restored from a file) stays exactly as stored, but every view gets it cut.
TEST_F(TrackerMethodsTest, TextsStoredBeyondTheirLimitAreSentCutAndKeptWhole) {
    const std::string longName(99'999, 'n');
    const std::string longDescription(50'000, 'd');
    const std::string projects = R"([{"id":"1","name":")" + longName +
                                 R"(","color":"blue","defaultWorkDescription":")" + longDescription +
                                 R"("},{"id":"2","name":"Beta","color":"x"}])";
    store.set(keys::projects, projects);
    store.set(keys::timeEntries, R"([{"id":"a","projectId":"1","day":"2024-01-08","timeSlot":36}])");
    // The fixture has already loaded its own lists, so the model must load again to see these.
    model.load();
    const std::string shownName = std::string(1'000, 'n') + "…";
    const std::string shownDescription = std::string(10'000, 'd') + "…";

    call("tracker.open");
    const Json state = *call("tracker.selectProject", {{"projectId", "1"}});
    EXPECT_EQ(state["projects"][0]["name"], shownName);
    EXPECT_EQ(state["week"]["project"]["text"], shownName);
    // The entry has no description of its own, so the project's default work description stands
    // in, cut as well.
    EXPECT_EQ(state["week"]["filled"][0]["tooltip"], shownName + " - " + shownDescription);
    EXPECT_EQ(state["week"]["dialog"]["description"], shownDescription);
    // Either text sent uncut even once would break this bound: the name has 99,999 characters and
    // the description 50,000.
    EXPECT_LT(state.dump().size(), 50'000u);
    const Json settings = *call("tracker.projectSettings", {{"id", "1"}});
    EXPECT_EQ(settings["name"], shownName);
    EXPECT_EQ(settings["defaultWorkDescription"], shownDescription);
    const Json summary = *call("tracker.projectSummary", {{"id", "1"}});
    EXPECT_EQ(summary["title"], shownName + " - Project Summary");
    EXPECT_EQ(summary["rows"][0]["description"], shownDescription);

    // Another project's change writes the list back: the long texts in it are the stored bytes.
    ASSERT_TRUE(call("tracker.updateProject", {{"id", "2"}, {"fields", {{"color", "teal"}}}}));
    // An update makes a new record only for the project it names and passes the others on as they
    // are, so the cut made for the views never reaches the store.
    EXPECT_EQ(stored(keys::projects), R"([{"id":"1","name":")" + longName +
                                          R"(","color":"blue",)"
                                          R"("defaultWorkDescription":")" +
                                          longDescription + R"("},{"id":"2","name":"Beta","color":"teal"}])");
}

TEST_F(TrackerMethodsTest, TheSummaryShowsOnlyTheProjectsOwnEntriesAgainstTheSnapshot) {
    // Stored after the fixture's load, so it is opening the page that brings this invoice into the
    // snapshot.
    store.set(keys::invoices, R"([{"projectId":"2","periodStart":"2024-01-01","periodEnd":"2024-01-31",)"
                              R"("status":"sent"}])");
    call("tracker.open");
    call("tracker.selectProject", {{"projectId", "1"}});
    // The two cells are given in reverse order, yet they adjoin and share a description, so the
    // summary joins them into one row of 30 minutes. The markup in the description must come back
    // unchanged.
    call("tracker.saveCells", {{"cells", {"2024-01-08|37", "2024-01-08|36"}}, {"description", "<b>Design</b>"}});
    const auto alpha = call("tracker.projectSummary", {{"id", "1"}});
    ASSERT_TRUE(alpha) << alpha.error();
    EXPECT_EQ((*alpha)["title"], "Alpha - Project Summary");
    EXPECT_EQ((*alpha)["total"], "Total: 30m (1 entries)");
    EXPECT_EQ((*alpha)["rows"][0]["description"], "<b>Design</b>");
    // The only invoice belongs to Beta, so Alpha's time has none, although the dates fall within
    // its period.
    EXPECT_EQ((*alpha)["rows"][0]["status"], "no invoice");
    const auto beta = call("tracker.projectSummary", {{"id", "2"}});
    // The invoice lists no entries, so its project and period are what give this row its status.
    // With no description on the entry or the project, a general text is shown.
    EXPECT_EQ((*beta)["rows"], Json::parse(R"([{"description":"Professional services",)"
                                           R"("start":"Mon, Jan 8, 2024, 09:00 AM","duration":"15m",)"
                                           R"("status":"sent","tone":"sent"}])"));
    EXPECT_EQ(*call("tracker.projectSummary", {{"id", "9"}}), nullptr);
}

TEST_F(TrackerMethodsTest, SummaryRowsComeByRangeAndFollowEveryChange) {
    call("tracker.open");
    call("tracker.selectProject", {{"projectId", "1"}});
    // 150 rows of one quarter-hour each: every other slot of 2024-01-08 and later days.
    std::vector<std::string> cells;
    // Skipping every second slot keeps neighbours from being joined into one row. With 48 rows a
    // day, the 10th, 11th and 12th are full and the 13th holds the last 6.
    for (int i = 0; i < 150; ++i) {
        cells.push_back("2024-01-" + std::to_string(10 + i / 48) + "|" + std::to_string(i % 48 * 2));
    }
    ASSERT_TRUE(call("tracker.saveCells", {{"cells", cells}, {"description", "Work"}}));
    const auto first = call("tracker.projectSummary", {{"id", "1"}});
    ASSERT_TRUE(first) << first.error();
    // The count covers the whole summary, while the first reply carries no more than 100 rows.
    EXPECT_EQ((*first)["count"], 150);
    EXPECT_EQ((*first)["rows"].size(), 100u);
    const auto starts = [](const Json& rows) {
        std::vector<std::string> texts;
        for (const auto& row : rows) texts.push_back(row["start"]);
        return texts;
    };
    // Row 98 is 98 / 48 = day 2, the 12th, and 98 % 48 = 2, doubled to slot 4, which is 01:00.
    EXPECT_EQ(starts(*call("tracker.projectSummaryRows", {{"id", "1"}, {"from", 98}, {"count", 3}})),
              (std::vector<std::string>{"Fri, Jan 12, 2024, 01:00 AM", "Fri, Jan 12, 2024, 01:30 AM",
                                        "Fri, Jan 12, 2024, 02:00 AM"}));
    // A range that runs past the end is cut to the rows there are. One that starts at the end
    // gives an empty list, unlike the null for an unknown project.
    EXPECT_EQ((*call("tracker.projectSummaryRows", {{"id", "1"}, {"from", 149}, {"count", 5}})).size(), 1u);
    EXPECT_EQ(*call("tracker.projectSummaryRows", {{"id", "1"}, {"from", 150}, {"count", 5}}), Json::array());

    // A range asked after the entries, the project or the other project's summary changed shows the change.
    ASSERT_TRUE(call("tracker.deleteCells", {{"cells", {"2024-01-12|2"}}}));
    EXPECT_EQ(starts(*call("tracker.projectSummaryRows", {{"id", "1"}, {"from", 98}, {"count", 2}})),
              (std::vector<std::string>{"Fri, Jan 12, 2024, 01:30 AM", "Fri, Jan 12, 2024, 02:00 AM"}));
    // Only one summary is kept, so asking for Beta's replaces Alpha's, and the next range for
    // Alpha has to build it anew.
    EXPECT_EQ((*call("tracker.projectSummary", {{"id", "2"}}))["count"], 1);
    // The return type is deduced as a plain value, so the row is copied out before the temporary
    // reply is gone.
    const auto row97 = [&] {
        return (*call("tracker.projectSummaryRows", {{"id", "1"}, {"from", 97}, {"count", 1}}))[0];
    };
    // Puts the deleted slot back without a description, so row 97 is 12:30 AM again and shows the
    // general text.
    ASSERT_TRUE(call("tracker.saveCells", {{"cells", {"2024-01-12|2"}}, {"description", ""}}));
    EXPECT_EQ(row97()["description"], "Professional services");
    EXPECT_EQ(row97()["start"], "Fri, Jan 12, 2024, 12:30 AM");
    // An edit replaces the project's record, and the kept summary compares that pointer, so the
    // new default text shows although no entry changed.
    ASSERT_TRUE(call("tracker.editProjectSetting", {{"id", "1"}, {"field", "defaultWorkDescription"}, {"text", "x"}}));
    EXPECT_EQ(row97()["description"], "x");
    // Writing to the store alone changes nothing in the summary. Opening the page reads the
    // invoices again and takes a new snapshot, which makes the kept summary stale.
    store.set(keys::invoices, R"([{"projectId":"1","periodStart":"2024-01-12","periodEnd":"2024-01-12",)"
                              R"("status":"paid"}])");
    call("tracker.open");
    EXPECT_EQ(row97()["status"], "paid");

    EXPECT_EQ(*call("tracker.projectSummaryRows", {{"id", "9"}, {"from", 0}, {"count", 1}}), nullptr);
    // One row over the 500 that a single call may ask for. The next check refuses a negative
    // start.
    EXPECT_FALSE(call("tracker.projectSummaryRows", {{"id", "1"}, {"from", 0}, {"count", 501}}));
    EXPECT_FALSE(call("tracker.projectSummaryRows", {{"id", "1"}, {"from", -1}, {"count", 1}}));
}

}  // namespace
}  // namespace brindle
