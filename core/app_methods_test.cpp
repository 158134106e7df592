#include "core/app_methods.hpp"

#include "core/records.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "shell/permissions.hpp"

#include <gtest/gtest.h>

namespace brindle {
namespace {

struct AppMethodsTest : ::testing::Test {
    AppMethodsTest() { addAppMethods(channel, model); }

    Json call(std::string_view method) {
        std::string answer;
        channel.receive(R"({"id":1,"method":")" + std::string(method) + R"(","params":{}})",
                        [&](std::string text) { answer = std::move(text); });
        return Json::parse(answer);
    }
    std::optional<std::string> stored(std::string_view key) { return store.get(key).value(); }

    testing::MemoryStore store;
    testing::RecordingBackupScheduler backup;
    testing::RecordingConsole console;
    AppModel model{store, backup, console};
    Channel channel{mainCapability()};
};

TEST_F(AppMethodsTest, APageStartLoadsShowsTheDisclaimerAndWritesTheListsBack) {
    EXPECT_EQ(call("app.load"), Json::parse(R"({"id":1,"ok":true,"result":{}})"));
    EXPECT_EQ(stored(keys::projects), std::nullopt);  // nothing is written before the first display
    EXPECT_EQ(call("app.firstDisplayed")["result"], Json::parse(R"({"disclaimerOpen":true})"));
    EXPECT_EQ(stored(keys::projects), listText(seedProjects()));
    EXPECT_EQ(stored(keys::timeEntries), "[]");

    EXPECT_TRUE(call("app.acceptDisclaimer")["ok"].get<bool>());
    EXPECT_EQ(stored(keys::disclaimer), "true");
    call("app.load");
    EXPECT_EQ(call("app.firstDisplayed")["result"]["disclaimerOpen"], false);
}

TEST_F(AppMethodsTest, ARestoreReloadsTheListsFromTheStore) {
    call("app.load");
    store.set(keys::projects, R"([{"id":"8","name":"Restored","color":"red"}])");
    EXPECT_TRUE(call("app.dataRestored")["ok"].get<bool>());
    ASSERT_EQ(model.projects().size(), 1u);
    EXPECT_EQ(ProjectRecord(model.projects()[0]->json()).name(), "Restored");
    EXPECT_EQ(backup.requests, 2);
}

}  // namespace
}  // namespace brindle
