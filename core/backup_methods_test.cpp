#include "core/backup_methods.hpp"

#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "core/testing/method_call.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace brindle {
namespace {

using ::testing::ElementsAre;

constexpr std::string_view kPathKey = "_brindle_backup_file_path";

struct BackupMethodsTest : ::testing::Test {
    BackupMethodsTest() { addBackupMethods(methods, location, restore, dialogs); }

    Json call(std::string_view method) {
        const auto reply = testing::callMethod(methods, method);
        if (!reply) ADD_FAILURE() << method << ": " << reply.error();
        return reply.value_or(Json());
    }

    testing::MemoryStore store;
    testing::RecordingConsole console;
    testing::ScriptedDialogs dialogs;
    testing::MemoryFiles files;
    testing::InlineBackground background;
    BackupLocation location{store, console};
    BackupRestore restore{store, location, dialogs, files, background, console};
    MethodTable methods;
};

TEST_F(BackupMethodsTest, ChangingTheLocationForgetsThePathAndSaysSo) {
    store.entries = {{std::string(kPathKey), "/home/u/b.json"}};
    EXPECT_EQ(call("backup.savedPath"), Json::parse(R"({"path":"/home/u/b.json"})"));
    EXPECT_EQ(call("backup.changeLocation"), Json::object());
    EXPECT_EQ(call("backup.savedPath"), Json::parse(R"({"path":null})"));
    EXPECT_THAT(dialogs.messages, ElementsAre("Storage location reset. The next time data is saved, you'll be "
                                              "prompted to choose a new backup location."));
}

TEST_F(BackupMethodsTest, ARestoreAnswersItsOutcomeAndShowsAFailureInAMessageBox) {
    files.files["/home/u/ok.json"] = R"({"disclaimer":"true"})";
    files.files["/home/u/list.json"] = "[]";
    for (auto path : {"/home/u/list.json", "/home/u/gone.json", "", "/home/u/ok.json"}) {
        dialogs.openAnswers.push_back(*path ? std::optional<std::string>(path) : std::nullopt);
    }
    EXPECT_EQ(call("backup.restore")["outcome"], "failed");
    EXPECT_EQ(call("backup.restore")["outcome"], "failed");
    EXPECT_EQ(call("backup.restore")["outcome"], "cancelled");
    EXPECT_EQ(call("backup.restore")["outcome"], "restored");
    EXPECT_THAT(dialogs.messages,
                ElementsAre("Failed to restore backup: The selected file does not contain valid backup data",
                            "Failed to restore backup: Unknown error"));
    EXPECT_EQ(*store.get("disclaimer"), "true");
}

}  // namespace
}  // namespace brindle
