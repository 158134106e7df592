#include "shell/file_service.hpp"

#include "shell/testing/temp_folder.hpp"

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sstream>

namespace brindle {
namespace {

using testing::contentOf;
using testing::TempFolder;

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// The failure text, or "ok".
template <class T>
std::string failureText(const std::expected<T, std::string>& outcome) {
    return outcome ? "ok" : outcome.error();
}

std::string missingText(const std::string& path) {
    return "failed to open file at path: " + path + " with error: No such file or directory (os error 2)";
}

class FileServiceTest : public ::testing::Test {
protected:
    FileServiceTest() { std::filesystem::create_directory(home); }

    [[nodiscard]] std::vector<std::string> namesIn(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
        std::ranges::sort(names);
        return names;
    }

    TempFolder root;
    const std::string home = root / "home";
    PathScope scope{ScopeFolders{.home = home, .documents = "", .downloads = ""}};
    FileService files{scope};
};

TEST_F(FileServiceTest, FailureTexts) {
    root.folder("home/folder");
    root.file("home/plain.txt", "x");
    root.file("home/.secret", "s");
    const std::string missing = home + "/missing.txt";
    const std::string inMissingFolder = home + "/gone/file.txt";
    const std::string folder = home + "/folder";
    const std::string underAFile = home + "/plain.txt/file.txt";
    const std::string longName = home + "/" + std::string(300, 'n');
    const std::string hidden = home + "/.secret";
    const std::string outside = root / "elsewhere.txt";

    struct Case {
        std::string what;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"read missing", failureText(files.readFile(missing)), missingText(missing)},
        {"read text missing", failureText(files.readTextFile(missing)), missingText(missing)},
        {"write in missing folder", failureText(files.writeTextFile(inMissingFolder, "x")),
         missingText(inMissingFolder)},
        {"read folder", failureText(files.readFile(folder)),
         "failed to read file as text at path: " + folder + " with error: Is a directory (os error 21)"},
        {"read text folder", failureText(files.readTextFile(folder)),
         "failed to read file as text at path: " + folder + " with error: Is a directory (os error 21)"},
        {"write folder", failureText(files.writeTextFile(folder, "x")),
         "failed to open file at path: " + folder + " with error: Is a directory (os error 21)"},
        {"write under a file", failureText(files.writeTextFile(underAFile, "x")),
         "failed to open file at path: " + underAFile + " with error: Not a directory (os error 20)"},
        {"write long name", failureText(files.writeTextFile(longName, "x")),
         "failed to open file at path: " + longName + " with error: File name too long (os error 36)"},
        {"read hidden", failureText(files.readTextFile(hidden)), "forbidden path: " + hidden},
        {"write hidden", failureText(files.writeTextFile(hidden, "x")), "forbidden path: " + hidden},
        {"write outside", failureText(files.writeFile(outside, bytesOf("x"))), "forbidden path: " + outside},
        {"exists outside", failureText(files.exists(outside)), "forbidden path: " + outside},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;
    EXPECT_FALSE(std::filesystem::exists(home + "/gone")) << "missing folders are not created";
    EXPECT_EQ(contentOf(hidden), "s");
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_EQ(namesIn(home), (std::vector<std::string>{".secret", "folder", "plain.txt"})) << "nothing left behind";
}

TEST_F(FileServiceTest, SystemErrorTextIsEnglishWithTheNumber) {
    EXPECT_EQ(systemErrorText(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(systemErrorText(EACCES), "Permission denied (os error 13)");
    EXPECT_EQ(systemErrorText(98765), "Unknown error 98765 (os error 98765)");
}

TEST_F(FileServiceTest, WritingToARememberedPathWhoseFolderWasDeleted) {
    const std::string path = root.folder("home/BrindleBackup") + "/backup.json";
    ASSERT_TRUE(files.writeTextFile(path, "{}"));
    std::filesystem::remove_all(home + "/BrindleBackup");
    const auto outcome = files.writeTextFile(path, "{}");
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), missingText(path));
}

TEST_F(FileServiceTest, TextIsDecodedAsUtf8WithOneLeadingBomDropped) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB\xBFhello", "hello"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
        {"a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
        {"\xEF\xBB", fffd},
        {std::string("a\0b\0", 4), std::string("a\0b\0", 4)},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\xFF", fffd},
        {"\x80x", fffd + "x"},
        {"\xC0\x80", fffd + fffd},
        {"\xE0\x80\x80", fffd + fffd + fffd},
        {"\xED\xA0\x80", fffd + fffd + fffd},
        {"\xF0\x80\x80\x80", fffd + fffd + fffd + fffd},
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"\xE2\x82", fffd},
        {"\xE2\x82x", fffd + "x"},
        {"\xF1\x80\x80\xE2\x82\xAC", fffd + "\xE2\x82\xAC"},
        {"\xC3", fffd},
    };
    for (const auto& [bytes, text] : cases) {
        const std::string path = root.file("home/text.txt", bytes);
        EXPECT_EQ(files.readTextFile(path), text) << ::testing::PrintToString(bytes);
    }
}

TEST_F(FileServiceTest, BytesRoundTripExactly) {
    std::vector<std::uint8_t> every(256);
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<std::uint8_t>(255 - i);
    const std::string path = home + "/every.bin";
    ASSERT_TRUE(files.writeFile(path, every));
    EXPECT_EQ(files.readFile(path), every);

    const std::string empty = home + "/empty.bin";
    ASSERT_TRUE(files.writeFile(empty, {}));
    EXPECT_EQ(std::filesystem::file_size(empty), 0U);
    EXPECT_EQ(files.readFile(empty), std::vector<std::uint8_t>{});
    EXPECT_EQ(files.readTextFile(empty), "");
}

TEST_F(FileServiceTest, ReplacingLeavesExactlyTheNewContent) {
    const std::string path = home + "/notes.txt";
    ASSERT_TRUE(files.writeTextFile(path, std::string(10000, 'o') + "\n"));
    ASSERT_TRUE(files.writeTextFile(path, "héllo"));
    EXPECT_EQ(contentOf(path), "h\xC3\xA9llo") << "UTF-8, no byte-order mark, nothing of the old content";
    EXPECT_EQ(namesIn(home), std::vector<std::string>{"notes.txt"});
}

TEST_F(FileServiceTest, ReplacingKeepsTheFilesPermissions) {
    const std::string path = root.file("home/private.json", "old");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(files.writeTextFile(path, "new"));
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(FileServiceTest, WritingThroughALinkReplacesWhatItPointsTo) {
    const std::string target = root.file("home/Documents/target.txt", "old");
    const std::string link = root.link("home/link.txt", target);
    ASSERT_TRUE(files.writeTextFile(link, "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(contentOf(target), "new");
    EXPECT_EQ(files.readTextFile(link), "new");
}

TEST_F(FileServiceTest, AFailedWriteLeavesTheOldContent) {
    const std::string path = root.file("home/backup.json", "old content");
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = limit;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto outcome = files.writeTextFile(path, std::string(1000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(),
              "failed to write bytes to file at path: " + path + " with error: File too large (os error 27)");
    EXPECT_EQ(contentOf(path), "old content");
    EXPECT_EQ(namesIn(home), std::vector<std::string>{"backup.json"});
}

// Runs `body` in a child process that cannot pass over file permissions (the tests run as root) and
// returns its lines; runs it here when this process has no such power.
std::vector<std::string> withoutPrivileges(const std::function<std::vector<std::string>()>& body) {
    if (::geteuid() != 0) return body();
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {"no pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        std::string out;
        for (const auto& line : body()) out += line + "\n";
        const bool written = ::write(pipeEnds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(pipeEnds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::vector<std::string> lines;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

TEST_F(FileServiceTest, PermissionDenialUsesTheSystemText) {
    using std::filesystem::perms;
    std::filesystem::permissions(root.path(), perms::owner_all | perms::group_read | perms::group_exec |
                                                  perms::others_read | perms::others_exec);
    const std::string unreadable = root.file("home/unreadable.txt", "x");
    std::filesystem::permissions(unreadable, perms::none);
    const std::string readOnly = root.file("home/read-only.txt", "old");
    std::filesystem::permissions(readOnly, perms::owner_read | perms::group_read | perms::others_read);
    const std::string locked = root.folder("home/locked");
    std::filesystem::permissions(locked, perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                                             perms::others_read | perms::others_exec);

    const auto texts = withoutPrivileges([&] {
        return std::vector<std::string>{failureText(files.readTextFile(unreadable)),
                                        failureText(files.readFile(unreadable)),
                                        failureText(files.writeTextFile(readOnly, "new")),
                                        failureText(files.writeTextFile(locked + "/new.txt", "new"))};
    });
    const std::string denied = " with error: Permission denied (os error 13)";
    EXPECT_EQ(texts, (std::vector<std::string>{"failed to open file at path: " + unreadable + denied,
                                               "failed to open file at path: " + unreadable + denied,
                                               "failed to open file at path: " + readOnly + denied,
                                               "failed to open file at path: " + locked + "/new.txt" + denied}));
    EXPECT_EQ(contentOf(readOnly), "old");
    EXPECT_TRUE(std::filesystem::is_empty(locked));
}

TEST_F(FileServiceTest, PickedPathOnAnotherVolumeOnlyForThisRun) {
    const TempFolder otherVolume("/dev/shm");
    const std::string picked = otherVolume / "invoice.pdf";
    EXPECT_EQ(failureText(files.writeFile(picked, bytesOf("%PDF"))), "forbidden path: " + picked);

    scope.allowPicked(picked);
    ASSERT_TRUE(files.writeFile(picked, bytesOf("%PDF")));
    EXPECT_EQ(contentOf(picked), "%PDF");
    EXPECT_EQ(files.exists(picked), true);

    const PathScope laterScope(ScopeFolders{.home = home, .documents = "", .downloads = ""});
    FileService laterRun(laterScope);
    EXPECT_EQ(failureText(laterRun.writeFile(picked, bytesOf("%PDF-2"))), "forbidden path: " + picked);
    EXPECT_EQ(contentOf(picked), "%PDF");
}

TEST_F(FileServiceTest, ExistsAnswersInsideTheScope) {
    root.file("home/there.txt");
    EXPECT_EQ(files.exists(home + "/there.txt"), true);
    EXPECT_EQ(files.exists(home + "/not-there.txt"), false);
    EXPECT_EQ(files.exists(home), true);
}

}  // namespace
}  // namespace brindle
