/*
 * Tests LogoStore by itself, against in-memory services whose failures can be scripted. Besides
 * the returned results, the tests compare the stored text and the exact console lines, so the log
 * wording and its order are part of what they hold fixed. Most run the background work inline; the
 * last one holds it back to show what happens before the worker has run. The short file contents
 * used here are not real PNGs, which the store accepts as they are.
 */
#include "invoicing/logo_store.hpp"

#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindle {
namespace {

using Level = Console::Level;

// The services are declared before the store, which takes references to them. Tests reach into the
// members directly to script answers and failures, and to inspect what was written.
class LogoStoreTest : public ::testing::Test {
protected:
    OperationResult upload() {
        std::optional<OperationResult> result;
        // The callback writes to a local variable by reference, so it has to run before this
        // function returns; the inline background makes that so. If it did not run, the check
        // below fails and the default result, a failure, is returned.
        logos.uploadLogo([&](OperationResult r) { result = std::move(r); });
        EXPECT_TRUE(result.has_value());
        return result.value_or(OperationResult{});
    }
    std::optional<std::string> stored() {
        // Walks the entries themselves, so it logs nothing and is independent of the scripted read
        // failures.
        for (const auto& [key, value] : store.entries) {
            if (key == LogoStore::storageKey) return value;
        }
        return std::nullopt;
    }

    testing::MemoryStore store;
    testing::ScriptedDialogs dialogs;
    testing::MemoryFiles files;
    testing::RecordingConsole console;
    testing::InlineBackground background;
    LogoStore logos{store, dialogs, files, background, console};
};

TEST(LogoStoreBase64, Rfc4648WithPadding) {
    // One byte is padded with two \"=\", two bytes with one and three with none. The last two
    // cases produce \"/\" and \"+\", the characters that the URL variant of Base64 replaces: FB EF
    // splits into the values 62, 62 and 60, which are \"++8\".
    struct Case {
        std::string bytes;
        const char* base64;
    } const cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {"\xFF\xFE\xFD", "//79"},
        {"\xFB\xEF", "++8="},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(LogoStore::uint8ArrayToBase64(bytes), c.base64) << c.bytes;
    }
}

TEST_F(LogoStoreTest, UploadStoresTheFileAsADataUrl) {
    // An earlier logo, the Base64 of \"old\", which the upload has to replace.
    store.entries.emplace_back(std::string(LogoStore::storageKey), "data:image/png;base64,b2xk");
    dialogs.openAnswers.push_back(std::optional<std::string>("/home/ana/logo.png"));
    // Three bytes that are no PNG: they decode as damaged, and a damaged file is kept rather than
    // refused.
    files.files["/home/ana/logo.png"] = "abc";
    const auto result = upload();
    EXPECT_TRUE(result.success);
    EXPECT_FALSE(result.error);
    EXPECT_FALSE(result.filePath);
    EXPECT_EQ(stored(), "data:image/png;base64,YWJj");
    ASSERT_EQ(dialogs.openCalls.size(), 1u);
    EXPECT_FALSE(dialogs.openCalls[0].title);
    ASSERT_EQ(dialogs.openCalls[0].filters.size(), 1u);
    EXPECT_EQ(dialogs.openCalls[0].filters[0].name, "PNG Images");
    EXPECT_EQ(dialogs.openCalls[0].filters[0].extensions, std::vector<std::string>{"png"});
    // The length of 26 is the 22-character prefix plus the 4 characters that encode three bytes.
    EXPECT_EQ(console.texts(), (std::vector<std::string>{"Starting logo upload...", "Selected file: /home/ana/logo.png",
                                                         "File read, size: 3", "Base64 conversion complete, length: 26",
                                                         "Logo stored in localStorage"}));
}

TEST_F(LogoStoreTest, EmptyFileIsStoredAsTheBarePrefixAndCountsAsALogo) {
    dialogs.openAnswers.push_back(std::optional<std::string>("/empty.png"));
    files.files["/empty.png"] = "";
    EXPECT_TRUE(upload().success);
    // Nothing follows the prefix, yet the text has 22 characters and so is not empty, which is
    // what hasLogo tests.
    EXPECT_EQ(stored(), "data:image/png;base64,");
    EXPECT_TRUE(logos.hasLogo());
}

TEST_F(LogoStoreTest, FailedUploadsKeepTheEarlierLogo) {
    struct Case {
        const char* name;
        std::optional<DialogResult> answer;  // nothing: cancelled
        bool readFails;
        bool storeFull;
        std::string error;
        // The technical cause, which differs from the error reported to the caller when the dialog
        // or the read fails.
        std::pair<Level, std::string> lastLine;
    };
    const std::string path = "/home/ana/logo.png";
    // The cases stop at successive points: at the dialog, at the read and at the write. The first
    // two never get to the file, and the store-full one has been read and encoded in full before
    // it fails.
    const Case cases[] = {
        {"cancelled", std::nullopt, false, false, "No file selected", {Level::Log, "No file selected"}},
        {"dialog failed",
         DialogResult(std::unexpected("no display")),
         false,
         false,
         "Unknown error occurred",
         {Level::Error, "Error uploading logo: no display"}},
        {"unreadable",
         DialogResult(path),
         true,
         false,
         "Unknown error occurred",
         {Level::Error, "Error uploading logo: permission denied"}},
        {"store full",
         DialogResult(path),
         false,
         true,
         "QuotaExceededError: the store is full",
         {Level::Error, "Error uploading logo: QuotaExceededError: the store is full"}},
    };
    for (const auto& c : cases) {
        // The entries, scripted failures, answers and console lines are set anew in each round, so
        // that no failure carries over into the next case.
        store.entries = {{std::string(LogoStore::storageKey), "data:image/png;base64,b2xk"}};
        store.failWrites.clear();
        if (c.storeFull) store.failWrites[std::string(LogoStore::storageKey)] = "QuotaExceededError: the store is full";
        files.files[path] = "abc";
        files.failures.clear();
        if (c.readFails) files.failures[path] = "permission denied";
        dialogs.openAnswers.clear();
        // With no answer queued, the scripted dialog reports that nothing was picked, which is the
        // cancelled case.
        if (c.answer) dialogs.openAnswers.push_back(*c.answer);
        console.lines.clear();

        const auto result = upload();
        EXPECT_FALSE(result.success) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(stored(), "data:image/png;base64,b2xk") << c.name;
        ASSERT_FALSE(console.lines.empty()) << c.name;
        // Being the last line shows that nothing was logged after the failure, such as a success
        // line.
        EXPECT_EQ(console.lines.back(), c.lastLine) << c.name;
    }
}

TEST_F(LogoStoreTest, ReadsTheStoredLogoAndLogsWhatItFound) {
    EXPECT_EQ(logos.getLogoBase64(), std::nullopt);
    EXPECT_FALSE(logos.hasLogo());
    // The two methods differ on an empty text: getLogoBase64 returns it as it stands, while
    // hasLogo says that there is no logo.
    store.entries = {{std::string(LogoStore::storageKey), ""}};
    EXPECT_EQ(logos.getLogoBase64(), "");
    EXPECT_FALSE(logos.hasLogo());
    store.entries = {{std::string(LogoStore::storageKey), "data:image/png;base64,YWJj"}};
    EXPECT_EQ(logos.getLogoBase64(), "data:image/png;base64,YWJj");
    EXPECT_TRUE(logos.hasLogo());
    EXPECT_EQ(console.texts(),
              (std::vector<std::string>{"Retrieved logo from localStorage: null", "Has logo check: false",
                                        "Retrieved logo from localStorage: 0 chars", "Has logo check: false",
                                        "Retrieved logo from localStorage: 26 chars", "Has logo check: true"}));

    console.lines.clear();
    // A failing read gives the same results as an empty store, so the error lines are the sign
    // that something went wrong.
    store.failReads = "SecurityError: the store is closed";
    EXPECT_EQ(logos.getLogoBase64(), std::nullopt);
    EXPECT_FALSE(logos.hasLogo());
    EXPECT_EQ(console.lines, (std::vector<std::pair<Level, std::string>>{
                                 {Level::Error, "Error reading logo: SecurityError: the store is closed"},
                                 {Level::Error, "Error checking logo existence: SecurityError: the store is closed"}}));
}

TEST_F(LogoStoreTest, RemoveDeletesTheKeyOrReportsTheStoresFailure) {
    // The second entry shows that removal touches the logo's key alone.
    store.entries = {{std::string(LogoStore::storageKey), "data:image/png;base64,YWJj"}, {"other", "kept"}};
    auto result = logos.removeLogo();
    EXPECT_TRUE(result.success);
    EXPECT_FALSE(stored());
    EXPECT_EQ(store.entries.size(), 1u);
    EXPECT_TRUE(logos.removeLogo().success) << "removing an absent logo is not an error";
    EXPECT_EQ(console.texts()[0], "Logo removed from localStorage");

    // Put back once for both rounds, since a removal that fails leaves it in place.
    store.entries = {{std::string(LogoStore::storageKey), "data:image/png;base64,YWJj"}};
    for (const auto& [failure, error] :
         {std::pair<std::string, std::string>{"disk I/O error", "disk I/O error"}, {"", "Unknown error occurred"}}) {
        // The scripted write failure applies to removal as well. With an empty reason the caller
        // gets the general text, but the console line simply ends after the colon.
        store.failWrites[std::string(LogoStore::storageKey)] = failure;
        console.lines.clear();
        result = logos.removeLogo();
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.error, error);
        EXPECT_TRUE(stored());
        EXPECT_EQ(console.lines,
                  (std::vector<std::pair<Level, std::string>>{{Level::Error, "Error removing logo: " + failure}}));
    }
}

TEST_F(LogoStoreTest, ThePickedFileIsReadAndCheckedOnAWorker) {
    // Holds the work until runAll is called, which makes the state between picking and storing
    // visible.
    testing::ManualBackground worker;
    // Shares the other services with the fixture, so stored() and the console also show what this
    // store does.
    LogoStore held{store, dialogs, files, worker, console};
    dialogs.openAnswers.push_back(std::optional<std::string>("/home/ana/logo.png"));
    files.files["/home/ana/logo.png"] = "abc";
    std::optional<OperationResult> result;
    held.uploadLogo([&](OperationResult r) { result = std::move(r); });
    // The upload call has returned, but with the job still held there is no result, no stored text
    // and no console line about reading the file.
    EXPECT_FALSE(result);
    EXPECT_EQ(worker.heldCount(), 1u);
    EXPECT_FALSE(stored());
    EXPECT_EQ(console.texts().back(), "Selected file: /home/ana/logo.png");

    // Runs the job and then its completion step, so the result and the stored text are there on
    // return.
    worker.runAll();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->success);
    EXPECT_EQ(stored(), "data:image/png;base64,YWJj");
}

}  // namespace
}  // namespace brindle
