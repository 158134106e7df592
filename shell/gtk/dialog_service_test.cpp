/*
 * Runs DialogService against real GTK dialogs and plays the user by sending them responses. The
 * suite sets up a home folder, the environment and a display once; each test then gets its own
 * parent window and service. A test calls the service, turns the main loop until the dialog is
 * visible, inspects it, responds and turns the loop again until the callback has stored the
 * answer. Dialogs are looked up by type among all visible toplevels, so each test has to leave
 * none behind for the next.
 */
#include "shell/gtk/dialog_service.hpp"

#include "core/testing/temp_folder.hpp"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace brindle {
namespace {

// GTK needs a display: the tests bring an Xvfb of their own unless one is given.
pid_t startXvfb() {
    // Xvfb picks a free display itself and writes its number to descriptor 3, which the child ties
    // to this pipe.
    int pipeEnds[2];
    // The caller stores -1, which TearDownTestSuite takes as no server to stop.
    if (::pipe(pipeEnds) != 0) return -1;
    const pid_t xvfb = ::fork();
    // In the child, execlp returns only on failure, for instance when Xvfb is not installed; _exit
    // then ends the copy without running the test program's exit handlers.
    if (xvfb == 0) {
        ::dup2(pipeEnds[1], 3);
        ::dup2(::open("/dev/null", O_WRONLY), 2);  // it reports the displays it skips
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr);
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // For "99" and a newline in the pipe this becomes ":99". The read waits until the server has
    // reported its number. The parent's write end is closed beforehand, so if the child dies the
    // read ends and ":" remains, with which gtk_init_check fails.
    std::string display = ":";
    char c = 0;
    while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n') display += c;
    ::close(pipeEnds[0]);
    g_setenv("DISPLAY", display.c_str(), TRUE);
    return xvfb;
}

// Runs the main loop until `ready` holds, for at most ten seconds.
template <typename Predicate>
bool runUntil(Predicate ready) {
    // The loop below polls without blocking, so the deadline is noticed even when no event
    // arrives. A steady clock does not jump when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ready() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
    // Asked once more, so that a condition met just at the deadline still counts.
    return ready();
}

// The visible toplevel windows of one type, oldest first.
std::vector<GtkWindow*> shown(GType type) {
    std::vector<GtkWindow*> windows;
    GList* all = gtk_window_list_toplevels();
    for (GList* it = all; it; it = it->next) {
        // A hidden dialog is left out, such as a save chooser waiting behind the question about
        // replacing a file. Subclasses of `type` match as well.
        if (G_TYPE_CHECK_INSTANCE_TYPE(it->data, type) && gtk_widget_get_visible(GTK_WIDGET(it->data))) {
            windows.push_back(GTK_WINDOW(it->data));
        }
    }
    // Frees the list alone. The windows are returned without a reference, so they are valid only
    // until they are destroyed.
    g_list_free(all);
    return windows;
}

std::string stringProperty(gpointer object, const char* name) {
    gchar* value = nullptr;
    // For a string property this hands out a copy that must be freed; the closing nullptr ends the
    // list of names.
    g_object_get(object, name, &value, nullptr);
    std::string text = value ? value : "";
    g_free(value);
    return text;
}

// Takes over a string that GTK allocated for the caller and frees it; null becomes an empty
// string.
std::string ownedText(gchar* text) {
    const std::unique_ptr<gchar, decltype(&g_free)> owned(text, &g_free);
    return owned ? owned.get() : "";
}

class DialogServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A home of the suite's own, read before anything caches it, whose Documents folder a test can take away.
        home = std::make_unique<testing::TempFolder>();
        // All these variables have to be set before gtk_init_check, since GLib and GTK read them
        // once and keep the result.
        g_setenv("HOME", home->path().c_str(), TRUE);
        g_setenv("XDG_CONFIG_HOME", (*home / ".config").c_str(), TRUE);
        g_setenv("XDG_DATA_HOME", (*home / ".local/share").c_str(), TRUE);
        // GLib looks up the Documents folder in this file and expands $HOME itself, so it arrives
        // at the same path as `documents` below.
        home->file(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
        documents = home->folder("Documents");
        // Settings stay in the memory of the process, so the user's stored ones neither affect the
        // choosers nor get changed.
        g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
        // Turns off the accessibility bridge, which would look for a bus that a bare test display
        // may not have.
        g_setenv("NO_AT_BRIDGE", "1", TRUE);
        if (!g_getenv("DISPLAY")) xvfb = startXvfb();
        // Unlike gtk_init, this reports a missing display instead of ending the program, so the
        // suite can fail with a message.
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    }
    static void TearDownTestSuite() {
        // Only a server started by this suite is stopped; with a DISPLAY given from outside the
        // value is still -1. Waiting for it leaves no zombie process.
        if (xvfb > 0) {
            ::kill(xvfb, SIGTERM);
            ::waitpid(xvfb, nullptr, 0);
        }
        home.reset();
    }

    // The visible window is what the dialogs are expected to be attached to.
    DialogServiceTest() {
        window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        gtk_widget_show(GTK_WIDGET(window));
    }
    ~DialogServiceTest() override { gtk_widget_destroy(GTK_WIDGET(window)); }

    // The one chooser dialog on screen, once it is there.
    GtkFileChooserDialog* chooser() {
        // An ASSERT cannot be used in a function that returns a value, so a timeout is recorded
        // here and null is returned, which the caller's own ASSERT_NE catches.
        EXPECT_TRUE(runUntil([] { return shown(GTK_TYPE_FILE_CHOOSER_DIALOG).size() == 1; }));
        const auto choosers = shown(GTK_TYPE_FILE_CHOOSER_DIALOG);
        return choosers.empty() ? nullptr : GTK_FILE_CHOOSER_DIALOG(choosers.front());
    }

    // The one message box on screen, once it is there.
    static GtkDialog* messageBox() {
        EXPECT_TRUE(runUntil([] { return shown(GTK_TYPE_MESSAGE_DIALOG).size() == 1; }));
        const auto boxes = shown(GTK_TYPE_MESSAGE_DIALOG);
        return boxes.empty() ? nullptr : GTK_DIALOG(boxes.front());
    }

    static std::string currentFolder(GtkFileChooserDialog* dialog) {
        // Empty as long as the chooser names no folder, a state that the tests wait out.
        return ownedText(gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog)));
    }

    // Accepts the name in the chooser's entry in `folder`. The chooser checks the folder before it
    // accepts a name, once the folder is loaded.
    static void acceptIn(GtkFileChooserDialog* dialog, const std::string& folder) {
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder.c_str());
        // A failed ASSERT leaves only this helper, without sending the response; the calling test
        // goes on and fails at its own wait.
        ASSERT_TRUE(runUntil([&] { return currentFolder(dialog) == folder; }));
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    }
    static void accept(GtkFileChooserDialog* dialog, const std::string& folder, const char* typed) {
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), typed);
        acceptIn(dialog, folder);
    }

    // `answer` is empty until the callback runs. Then it holds an error, a path, or an empty inner
    // optional for a cancelled chooser. It is captured by reference and must outlive the dialog.
    void saveBackup(std::optional<DialogResult>& answer) {
        dialogs.save(SaveDialogOptions{.title = "Choose location for localStorage backup",
                                       .proposedName = "brindle-localStorage-backup.json",
                                       .filters = {{"JSON Files", {"json"}}, {"All Files", {"*"}}}},
                     [&](DialogResult result) { answer = std::move(result); });
    }

    static inline pid_t xvfb = -1;
    static inline std::unique_ptr<testing::TempFolder> home;
    static inline std::string documents;
    GtkWindow* window = nullptr;
    // The service gets a function and not the pointer, because this member is initialised before
    // the constructor body creates the window.
    DialogService dialogs{[this] { return window; }};
};

TEST_F(DialogServiceTest, MessageBoxesReturnAtOnceWithOneOkButton) {
    // Both calls are made before the main loop turns: a box that blocked would stop the test at
    // the first.
    dialogs.message("Storage location reset.");
    dialogs.message("Second");
    ASSERT_TRUE(runUntil([] { return shown(GTK_TYPE_MESSAGE_DIALOG).size() == 2; }));

    // The list is oldest first, so this is the box of the first message.
    GtkWindow* box = shown(GTK_TYPE_MESSAGE_DIALOG).front();
    EXPECT_STREQ(gtk_window_get_title(box), "Brindle Zevuvid Udevova");
    EXPECT_EQ(gtk_window_get_transient_for(box), window);
    EXPECT_EQ(stringProperty(box, "text"), "Storage location reset.");
    EXPECT_NE(gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_OK), nullptr);
    EXPECT_EQ(gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL), nullptr);

    // The loop walks a vector built once, so destroying a box in its response handler does not
    // disturb it.
    for (GtkWindow* each : shown(GTK_TYPE_MESSAGE_DIALOG)) gtk_dialog_response(GTK_DIALOG(each), GTK_RESPONSE_OK);
    EXPECT_TRUE(runUntil([] { return shown(GTK_TYPE_MESSAGE_DIALOG).empty(); }));
}

TEST_F(DialogServiceTest, ConfirmationAnswersWhenTheUserDoes) {
    // The delete event is what GTK sends when the user closes the box by its window frame; it has
    // to count as a no.
    const std::pair<GtkResponseType, bool> cases[] = {
        {GTK_RESPONSE_OK, true}, {GTK_RESPONSE_CANCEL, false}, {GTK_RESPONSE_DELETE_EVENT, false}};
    for (const auto& [response, expected] : cases) {
        std::optional<bool> answer;
        dialogs.confirm("Restore?", [&](bool yes) { answer = yes; });
        ASSERT_TRUE(runUntil([] { return shown(GTK_TYPE_MESSAGE_DIALOG).size() == 1; }));
        GtkWindow* box = shown(GTK_TYPE_MESSAGE_DIALOG).front();
        EXPECT_STREQ(gtk_window_get_title(box), "Brindle Zevuvid Udevova");
        EXPECT_EQ(stringProperty(box, "text"), "Restore?");
        EXPECT_NE(gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_OK), nullptr);
        EXPECT_NE(gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL), nullptr);
        EXPECT_FALSE(answer) << "answered before the user did";

        gtk_dialog_response(GTK_DIALOG(box), response);
        // Waits for the box to go as well, since the next round expects exactly one on screen.
        EXPECT_TRUE(runUntil([&] { return answer.has_value() && shown(GTK_TYPE_MESSAGE_DIALOG).empty(); }));
        // An optional compared with a bool is equal only when it holds that value, so a missing
        // answer would fail too.
        EXPECT_EQ(answer, expected) << response;
    }
}

TEST_F(DialogServiceTest, SaveChooserProposesTheNameAndAnswersThePath) {
    const testing::TempFolder folder;
    std::optional<DialogResult> answer;
    // No title is given, so the product name has to appear in its place.
    dialogs.save(
        SaveDialogOptions{.title = std::nullopt, .proposedName = "INV-001.pdf", .filters = {{"PDF Files", {"pdf"}}}},
        [&](DialogResult result) { answer = std::move(result); });
    GtkFileChooserDialog* dialog = chooser();
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Brindle Zevuvid Udevova");
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), window);
    // The service asks about replacing a file itself, for the name it writes rather than the one typed.
    EXPECT_FALSE(gtk_file_chooser_get_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog)));
    EXPECT_EQ(ownedText(gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog))), "INV-001.pdf");

    GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(dialog));
    ASSERT_EQ(g_slist_length(filters), 1U);
    // The filter belongs to the chooser and stays valid after the list around it is freed.
    auto* filter = GTK_FILE_FILTER(filters->data);
    g_slist_free(filters);
    EXPECT_STREQ(gtk_file_filter_get_name(filter), "PDF Files");
    // The pattern is "*.[pP][dD][fF]": "Scan.PDF" matches by the second letter of each pair, while
    // "pdf" fails for want of a dot.
    for (const auto& [fileName, matches] : {std::pair{"INV-001.pdf", true}, std::pair{"Scan.PDF", true},
                                            std::pair{"notes.txt", false}, std::pair{"pdf", false}}) {
        // `contains` tells GTK which fields are filled in; pattern rules look at the display name
        // only.
        const GtkFileFilterInfo info{.contains = GTK_FILE_FILTER_DISPLAY_NAME,
                                     .filename = nullptr,
                                     .uri = nullptr,
                                     .display_name = fileName,
                                     .mime_type = nullptr};
        EXPECT_EQ(gtk_file_filter_filter(filter, &info) != FALSE, matches) << fileName;
    }

    EXPECT_FALSE(answer) << "answered before the user did";
    // The test has put no file in this folder, so the name is accepted without a question.
    acceptIn(dialog, folder.path());
    ASSERT_TRUE(runUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value()) << answer->error();
    // The first star opens the test's optional and the second the DialogResult, leaving the
    // optional path.
    EXPECT_EQ(**answer, std::optional<std::string>(folder / "INV-001.pdf"));
}

TEST_F(DialogServiceTest, ANameTypedWithoutExtensionGetsTheSelectedFiltersOne) {
    const testing::TempFolder folder;
    // Only the file written is asked about: one named as typed is no reason to ask.
    folder.file("mybackup", "older");
    struct Case {
        const char* typed;
        int filter;
        std::string expected;
    };
    // "mybackup" gets the extension of the JSON filter, "my.backup" already has one, and "other"
    // is saved under the "*" filter, which has none to give.
    const Case cases[] = {{"mybackup", 0, folder / "mybackup.json"},
                          {"my.backup", 0, folder / "my.backup"},
                          {"other", 1, folder / "other"}};
    for (const auto& [typed, filter, expected] : cases) {
        std::optional<DialogResult> answer;
        saveBackup(answer);
        GtkFileChooserDialog* dialog = chooser();
        ASSERT_NE(dialog, nullptr);
        GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(dialog));
        // Selects the filter as the user would in the chooser's list; the service finds its
        // position again through selectedFilter.
        gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(dialog),
                                    GTK_FILE_FILTER(g_slist_nth_data(filters, guint(filter))));
        g_slist_free(filters);
        accept(dialog, folder.path(), typed);
        ASSERT_TRUE(runUntil([&] { return answer.has_value(); })) << typed;
        EXPECT_TRUE(shown(GTK_TYPE_MESSAGE_DIALOG).empty()) << typed;
        ASSERT_TRUE(answer->has_value()) << answer->error();
        EXPECT_EQ(**answer, std::optional(expected));
        // The old chooser has to be off the screen before the next round, as chooser() waits for
        // exactly one.
        ASSERT_TRUE(runUntil([] { return shown(GTK_TYPE_FILE_CHOOSER_DIALOG).empty(); }));
    }
}

TEST_F(DialogServiceTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSoElseTheChooserComesBack) {
    const testing::TempFolder folder;
    // Typing "mybackup" under the JSON filter leads to this very file, so each accept below raises
    // the question.
    const std::string existing = folder.file("mybackup.json", "{}");
    std::optional<DialogResult> answer;
    saveBackup(answer);
    GtkFileChooserDialog* dialog = chooser();
    ASSERT_NE(dialog, nullptr);

    // Declined twice, by its button and by closing it, then cancelled at the chooser.
    for (const GtkResponseType decline : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_DELETE_EVENT}) {
        // The second round types into the chooser that came back after the first refusal; save()
        // is not called again.
        accept(dialog, folder.path(), "mybackup");
        GtkDialog* question = messageBox();
        ASSERT_NE(question, nullptr);
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(question)), "Brindle Zevuvid Udevova");
        // The question is attached to the main window, not to the chooser, which is hidden at this
        // point.
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(question)), window);
        EXPECT_EQ(stringProperty(question, "text"),
                  "A file named “mybackup.json” already exists. Do you want to replace it?");
        EXPECT_EQ(stringProperty(question, "secondary-text"),
                  "The file already exists in “" + std::filesystem::path(folder.path()).filename().string() +
                      "”. Replacing it will overwrite its contents.");
        GtkWidget* replace = gtk_dialog_get_widget_for_response(question, GTK_RESPONSE_OK);
        ASSERT_NE(replace, nullptr);
        // The underscore marks the mnemonic letter and is part of the label text.
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(replace)), "_Replace");
        EXPECT_NE(gtk_dialog_get_widget_for_response(question, GTK_RESPONSE_CANCEL), nullptr);
        EXPECT_FALSE(answer) << "answered before the user did";

        gtk_dialog_response(question, decline);
        // Finds a dialog only once the chooser is visible again, which shows that declining did
        // not end the save.
        dialog = chooser();
        ASSERT_NE(dialog, nullptr) << "the chooser comes back";
        EXPECT_TRUE(shown(GTK_TYPE_MESSAGE_DIALOG).empty());
        // As typed; once the folder's listing is in, the name field may have completed it to the file's name.
        EXPECT_THAT(ownedText(gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog))),
                    ::testing::AnyOf("mybackup", "mybackup.json"));
        EXPECT_EQ(currentFolder(dialog), folder.path());
        EXPECT_FALSE(answer);
    }
    // The same chooser still answers after two refusals, so its continuation was not used up by
    // them.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(runUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    // Cancelled means a result without an error and without a path.
    EXPECT_EQ(**answer, std::nullopt);

    // Emptied so that has_value() below speaks of the second save and not of the cancelled one.
    answer.reset();
    saveBackup(answer);
    dialog = chooser();
    ASSERT_NE(dialog, nullptr);
    accept(dialog, folder.path(), "mybackup");
    GtkDialog* question = messageBox();
    ASSERT_NE(question, nullptr);
    gtk_dialog_response(question, GTK_RESPONSE_OK);
    ASSERT_TRUE(runUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value()) << answer->error();
    // The answer is the path with the extension, although only "mybackup" was typed.
    EXPECT_EQ(**answer, std::optional(existing));
    // Agreeing to replace has to close both the question and the hidden chooser behind it.
    EXPECT_TRUE(
        runUntil([] { return shown(GTK_TYPE_FILE_CHOOSER_DIALOG).empty() && shown(GTK_TYPE_MESSAGE_DIALOG).empty(); }));
}

TEST_F(DialogServiceTest, ChoosersOpenInTheRememberedFolderElseDocumentsElseHome) {
    const std::string backups = home->folder("Backups");
    struct Case {
        bool save;
        std::optional<std::string> remembered;
        bool documentsThere;
        std::string expected;
    };
    // "Gone" is not created by this test, so its case falls back to Documents. In the last two
    // Documents is missing as well, which leaves the home folder.
    const Case cases[] = {
        {true, std::nullopt, true, documents},  // the first start's backup dialog
        {false, backups + "/brindle-localStorage-backup.json", true, backups},
        {true, *home / "Gone/INV-202503-004.pdf", true, documents},
        {false, std::nullopt, false, home->path()},
        {true, std::nullopt, false, home->path()},
    };
    for (const auto& [save, remembered, documentsThere, expected] : cases) {
        // Adds the case to every failure message of this round, since the checks below are the
        // same for all.
        SCOPED_TRACE(remembered.value_or(documentsThere ? "(none)" : "(none, no Documents)"));
        if (documentsThere) {
            std::filesystem::create_directories(documents);
        } else {
            // Removes the folder only while it is empty, and does nothing when the round before
            // has already taken it away. GLib still reports the configured path, so it is
            // startFolder's look at the disk that decides.
            std::filesystem::remove(documents);
        }
        std::optional<DialogResult> answer;
        // One callback serves both kinds of chooser, because open and save answer with the same
        // type.
        const auto keep = [&](DialogResult result) { answer = std::move(result); };
        if (save) {
            dialogs.save(SaveDialogOptions{.title = std::nullopt,
                                           .proposedName = "INV-202503-004.pdf",
                                           .filters = {{"PDF Files", {"pdf"}}},
                                           .rememberedPath = remembered},
                         keep);
        } else {
            dialogs.open(OpenDialogOptions{.title = std::nullopt, .filters = {}, .rememberedPath = remembered}, keep);
        }
        GtkFileChooserDialog* dialog = chooser();
        ASSERT_NE(dialog, nullptr);
        // The chooser names its folder once it has started loading it.
        EXPECT_TRUE(runUntil([&] { return !currentFolder(dialog).empty(); }));
        // Compared before any response is sent, so this is the folder the service chose and not
        // one a test moved to.
        EXPECT_EQ(currentFolder(dialog), expected);
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        ASSERT_TRUE(runUntil([&] { return answer.has_value() && shown(GTK_TYPE_FILE_CHOOSER_DIALOG).empty(); }));
    }
    // Documents is shared by the whole suite, so it is put back for the tests that follow.
    std::filesystem::create_directories(documents);
}

TEST_F(DialogServiceTest, CancellingTheOpenChooserAnswersNothing) {
    std::optional<DialogResult> answer;
    // A title given by the caller takes the place of the product name.
    dialogs.open(OpenDialogOptions{.title = "Select backup file to restore from", .filters = {}},
                 [&](DialogResult result) { answer = std::move(result); });
    GtkFileChooserDialog* dialog = chooser();
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Select backup file to restore from");
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)), GTK_FILE_CHOOSER_ACTION_OPEN);
    EXPECT_FALSE(gtk_file_chooser_get_select_multiple(GTK_FILE_CHOOSER(dialog)));

    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(runUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    // Distinguishes a cancelled chooser from a failed one: the result holds a value, and that
    // value is empty.
    EXPECT_EQ(**answer, std::nullopt);
    // The chooser has to be released on cancelling as well, not only after a file was picked.
    EXPECT_TRUE(runUntil([] { return shown(GTK_TYPE_FILE_CHOOSER_DIALOG).empty(); }));
}

}  // namespace
}  // namespace brindle
