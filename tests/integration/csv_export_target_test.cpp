#include "invoicing/csv_exports.hpp"

#include "core/records.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "core/testing/temp_folder.hpp"
#include "shell/file_service.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace brindle {
namespace {

using ::testing::ElementsAre;

// The CSV exports over the real file service, onto what the save dialog can pick besides a file.
struct CsvExportTargetTest : ::testing::Test {
    CsvExportTargetTest() {
        store.set(keys::invoices, R"([{"id":"1","projectId":"p","invoiceNumber":"INV-202401-001","total":20,)"
                                  R"("status":"sent","timeEntryIds":[]}])");
        model.load();
    }

    // The outcome of an invoice export the user saves at `path`.
    CsvExportOutcome exportTo(const std::string& path) {
        dialogs.saveAnswers.push_back(std::optional<std::string>(path));
        CsvExportOutcome outcome;
        exports.run(CsvExportKind::Invoices, [&outcome](CsvExportOutcome done) { outcome = std::move(done); });
        return outcome;
    }

    testing::TempFolder root;
    PathScope scope{ScopeFolders{.home = root.path(), .documents = "", .downloads = ""}};
    FileService files{scope};
    testing::FakeClock clock{1'704'670'200'000};
    testing::MemoryStore store;
    testing::RecordingBackupScheduler backup;
    testing::RecordingConsole console;
    testing::RecordingEvents events;
    testing::ScriptedDialogs dialogs;
    testing::InlineBackground background;
    AppModel model{store, backup, background, console};
    CsvExports exports{model, dialogs, files, background, clock, console, events};
};

mode_t typeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// root/  pipe (a reader waits on it)   quiet-pipe (no reader)   null (the null device, where the system lets a test
// make one). Each export is refused and leaves the node as it was; the reader gets nothing.
TEST_F(CsvExportTargetTest, AnExportOntoAPipeOrADeviceIsRefusedAndLeavesItInPlace) {
    const std::string pipe = root / "pipe";
    const std::string quietPipe = root / "quiet-pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(quietPipe.c_str(), 0644), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::vector<std::pair<std::string, mode_t>> targets = {{pipe, S_IFIFO}, {quietPipe, S_IFIFO}};
    const std::string device = root / "null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) targets.emplace_back(device, S_IFCHR);

    std::vector<std::string> expectedMessages;
    for (const auto& [path, type] : targets) {
        const auto outcome = exportTo(path);
        const std::string error = "failed to open file at path: " + path + " with error: not a regular file";
        EXPECT_EQ(outcome.kind, CsvExportOutcome::Kind::Failed) << path;
        EXPECT_EQ(outcome.error, error);
        EXPECT_EQ(typeOf(path), type) << path;
        expectedMessages.push_back("Failed to export invoices: " + error);
    }
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
    EXPECT_EQ(dialogs.messages, expectedMessages);
    if (targets.size() < 3) GTEST_SKIP() << "this system lets no test make a device; the pipes were checked";
}

// A regular file and a new path are written as before.
TEST_F(CsvExportTargetTest, AnExportOntoAFileOrANewPathIsWritten) {
    const std::string existing = root.file("old.csv", "old");
    for (const std::string& path : {existing, root / "new.csv"}) {
        EXPECT_EQ(exportTo(path).kind, CsvExportOutcome::Kind::Exported) << path;
        EXPECT_THAT(testing::contentOf(path), ::testing::StartsWith("\xEF\xBB\xBFNumber,Project"));
    }
    EXPECT_THAT(dialogs.messages,
                ElementsAre("Exported 1 invoice to " + existing, "Exported 1 invoice to " + root / "new.csv"));
}

}  // namespace
}  // namespace brindle
