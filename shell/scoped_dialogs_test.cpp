/*
 * Runs ScopedDialogs over scripted dialogs and a real PathScope whose one folder is root/home.
 * Answers are queued in the script first, then a dialog is opened, and the callback records what
 * arrives. One test checks that a picked path outside the folder is granted in time, the other
 * that everything else comes through unchanged.
 */
#include "shell/scoped_dialogs.hpp"

#include "core/testing/fakes.hpp"
#include "core/testing/temp_folder.hpp"

#include <gtest/gtest.h>

namespace brindle {
namespace {

using testing::ScriptedDialogs;
using testing::TempFolder;

class ScopedDialogsTest : public ::testing::Test {
protected:
    ScopedDialogsTest() {
        auto scriptedDialogs = std::make_unique<ScriptedDialogs>();
        // Ownership moves into the ScopedDialogs on the next line; this raw pointer stays valid as
        // long as `dialogs` holds the object, and lets tests queue answers and read the recorded
        // calls.
        script = scriptedDialogs.get();
        dialogs = std::make_unique<ScopedDialogs>(std::move(scriptedDialogs), scope);
    }

    TempFolder root;
    PathScope scope{ScopeFolders{.home = root / "home", .documents = "", .downloads = ""}};
    ScriptedDialogs* script = nullptr;
    std::unique_ptr<ScopedDialogs> dialogs;
};

TEST_F(ScopedDialogsTest, PickedPathsAreAllowedBeforeTheAnswerArrives) {
    // Both paths lie outside root/home and do not exist, so only the pick itself can make them
    // resolve.
    const std::string saved = root / "out/invoice.pdf";
    const std::string opened = root / "in/backup.json";
    script->saveAnswers.push_back(std::optional<std::string>(saved));
    script->openAnswers.push_back(std::optional<std::string>(opened));

    std::vector<std::string> answeredAndAllowed;
    const auto check = [&](DialogResult result) {
        ASSERT_TRUE(result && *result);
        // Resolving inside the callback is the point of the test: a grant made after the answer
        // would leave the list empty.
        if (scope.resolve(**result)) answeredAndAllowed.push_back(**result);
    };
    dialogs->save(SaveDialogOptions{.title = "Save", .proposedName = "invoice.pdf", .filters = {}}, check);
    dialogs->open(OpenDialogOptions{.title = std::nullopt, .filters = {{"JSON Files", {"json"}}}}, check);

    EXPECT_EQ(answeredAndAllowed, (std::vector<std::string>{saved, opened}));
    // The grant covers the picked file, not its folder.
    EXPECT_FALSE(scope.resolve(root / "out/other.pdf"));
    ASSERT_EQ(script->saveCalls.size(), 1U);
    EXPECT_EQ(script->saveCalls[0].proposedName, "invoice.pdf");
    ASSERT_EQ(script->openCalls.size(), 1U);
    EXPECT_EQ(script->openCalls[0].filters[0].extensions, std::vector<std::string>{"json"});
}

TEST_F(ScopedDialogsTest, CancelFailureAndBoxesPassThrough) {
    // An empty optional is a cancelled dialog, while the unexpected value below is one that
    // failed; the two must stay distinct.
    script->openAnswers.push_back(std::optional<std::string>{});
    script->saveAnswers.push_back(std::unexpected(std::string("no display")));
    script->confirmAnswers = {true, false};

    std::vector<DialogResult> results;
    dialogs->open({}, [&](DialogResult result) { results.push_back(std::move(result)); });
    dialogs->save({}, [&](DialogResult result) { results.push_back(std::move(result)); });
    std::vector<bool> answers;
    dialogs->confirm("Sure?", [&](bool yes) { answers.push_back(yes); });
    dialogs->confirm("Really?", [&](bool yes) { answers.push_back(yes); });
    dialogs->message("Done");

    ASSERT_EQ(results.size(), 2U);
    EXPECT_TRUE(results[0] && !*results[0]);
    EXPECT_EQ(results[1].error(), "no display");
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    EXPECT_EQ(script->confirmations, (std::vector<std::string>{"Sure?", "Really?"}));
    EXPECT_EQ(script->messages, std::vector<std::string>{"Done"});
}

}  // namespace
}  // namespace brindle
