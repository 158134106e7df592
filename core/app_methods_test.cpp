/*
 * Runs the "app.*" calls by name through a method table, against a real AppModel on an in-memory
 * store and fakes. Background work runs inline, so a load has answered by the time call() returns,
 * and each test can look at the store straight after.
 */
#include "core/app_methods.hpp"

#include "core/records.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "core/testing/method_call.hpp"

#include <gtest/gtest.h>

namespace brindle {
namespace {

struct AppMethodsTest : ::testing::Test {
    AppMethodsTest() { addAppMethods(methods, model); }

    std::expected<Json, std::string> call(std::string_view method) { return testing::callMethod(methods, method); }
    std::optional<std::string> stored(std::string_view key) { return store.get(key).value(); }

    testing::MemoryStore store;
    testing::RecordingBackupScheduler backup;
    testing::RecordingConsole console;
    testing::InlineBackground background;
    // Keeps references to the four members above, so it must be declared after them: members are
    // built in order and destroyed in reverse.
    AppModel model{store, backup, background, console};
    MethodTable methods;
};

TEST_F(AppMethodsTest, APageStartLoadsShowsTheDisclaimerAndWritesTheListsBack) {
    EXPECT_EQ(call("app.load"), Json::object());
    EXPECT_EQ(stored(keys::projects), std::nullopt);  // nothing is written before the first display
    EXPECT_EQ(call("app.firstDisplayed"), Json::parse(R"({"disclaimerOpen":true})"));
    EXPECT_EQ(stored(keys::projects), listText(seedProjects()));
    EXPECT_EQ(stored(keys::timeEntries), "[]");

    EXPECT_EQ(call("app.acceptDisclaimer"), Json::object());
    EXPECT_EQ(stored(keys::disclaimer), "true");
    call("app.load");
    EXPECT_EQ(call("app.firstDisplayed"), Json::parse(R"({"disclaimerOpen":false})"));
}

TEST_F(AppMethodsTest, ARestoreReloadsTheListsFromTheStore) {
    call("app.load");
    store.set(keys::projects, R"([{"id":"8","name":"Restored","color":"red"}])");
    EXPECT_EQ(call("app.dataRestored"), Json::object());
    ASSERT_EQ(model.projects().size(), 1u);
    EXPECT_EQ(ProjectRecord(model.projects()[0]->json()).name(), "Restored");
    // The first display never ran here, so both requests come from the restore's write-back, one
    // for each list.
    EXPECT_EQ(backup.requests, 2);
}

}  // namespace
}  // namespace brindle
