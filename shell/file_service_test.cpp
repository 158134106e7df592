/*
 * Exercises FileService against real files, checking exact failure texts as well as what is left
 * on disk. The fixture builds a temporary root with a home folder inside the scope, so paths
 * beside home serve as forbidden ones. Cases that need lost privileges, refused system calls or
 * reads that might hang run their body in a child process, which returns strings for the parent to
 * compare. Directory listings after a write show whether a temporary file was left behind.
 */
#include "shell/file_service.hpp"

#include "core/testing/temp_folder.hpp"
#include "shell/testing/child_process.hpp"
#include "shell/testing/refuse_unnamed_files.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace brindle {
namespace {

using testing::contentOf;
using testing::linesFromChild;
using testing::TempFolder;

// Serves as both the user and the group id that a root test run drops to, and as the owner given
// to files that the child must be able to write.
constexpr uid_t kNobody = 65534;

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// The failure text, or "ok".
template <class T>
std::string failureText(const std::expected<T, std::string>& outcome) {
    // Only success or failure counts here: a successful exists() that answers false also gives
    // "ok".
    return outcome ? "ok" : outcome.error();
}

// The text for ENOENT, which is the same whether the last name is missing or a folder on the way
// to it, because both pass through openFailure.
std::string missingText(const std::string& path) {
    return "failed to open file at path: " + path + " with error: No such file or directory (os error 2)";
}

// Members are built in declaration order, and files keeps a reference to scope, so scope must stay
// declared before it. The reference also means that a path allowed on scope later is seen by files
// at once.
class FileServiceTest : public ::testing::Test {
protected:
    FileServiceTest() { std::filesystem::create_directory(home); }

    // Directory iteration has no defined order, so the names are sorted to compare with a literal
    // list. Dot files are listed too, which is what exposes a leftover temporary file.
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
    // plain.txt is a regular file, and openPlace asks for a directory at that name, so the system
    // answers ENOTDIR rather than ENOENT.
    const std::string underAFile = home + "/plain.txt/file.txt";
    // Linux file systems commonly limit a name to 255 bytes, so 300 gives ENAMETOOLONG.
    const std::string longName = home + "/" + std::string(300, 'n');
    const std::string hidden = home + "/.secret";
    const std::string outside = root / "elsewhere.txt";

    struct Case {
        std::string what;
        std::string text;
        std::string expected;
    };
    // The calls run in order while this array is being built, so the checks after the loop see the
    // disk as it is once the whole set has been tried. A folder fails differently by direction: a
    // read opens it and then reports EISDIR as a read failure, while a write reports it as an open
    // failure.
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
    // The refused writes to the folder and to the overlong name must not leave a temporary file in
    // home either.
    EXPECT_EQ(namesIn(home), (std::vector<std::string>{".secret", "folder", "plain.txt"})) << "nothing left behind";
}

TEST_F(FileServiceTest, SystemErrorTextIsEnglishWithTheNumber) {
    EXPECT_EQ(systemErrorText(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(systemErrorText(EACCES), "Permission denied (os error 13)");
    // A number the system does not know still yields a text, with the number in both places.
    EXPECT_EQ(systemErrorText(98765), "Unknown error 98765 (os error 98765)");
}

TEST_F(FileServiceTest, WritingToARememberedPathWhoseFolderWasDeleted) {
    const std::string path = root.folder("home/BrindleBackup") + "/backup.json";
    // Proves that the path is writable at first, so the later failure can come only from the
    // deleted folder.
    ASSERT_TRUE(files.writeTextFile(path, "{}"));
    std::filesystem::remove_all(home + "/BrindleBackup");
    // The write must fail with ENOENT instead of quietly making the folder again.
    const auto outcome = files.writeTextFile(path, "{}");
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), missingText(path));
}

// The byte-order mark is cut from the raw bytes before decoding, and once: with two in front the
// second stays as text, and one after "a" is untouched. Two of its three bytes are no mark but a
// broken sequence.
TEST_F(FileServiceTest, TextIsDecodedAsUtf8WithOneLeadingBomDropped) {
    const std::string fffd = "\xEF\xBF\xBD";
    // Invalid input gives one U+FFFD for each longest valid start of a sequence, or for a single
    // byte that fits nowhere. E2 82 is a cut-off start and gives one; E0 80 80 gives three,
    // because 80 may not follow E0. F1 80 80 before a complete euro sign gives one, and the euro
    // sign survives. The strings with zero bytes carry an explicit length, as a plain literal
    // would end at the first zero.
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
    // Holds the 256 byte values from 255 down to 0. That includes zero, line ends and sequences
    // that are not UTF-8, so decoding or newline translation on the byte path would change the
    // result.
    std::vector<std::uint8_t> every(256);
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<std::uint8_t>(255 - i);
    const std::string path = home + "/every.bin";
    ASSERT_TRUE(files.writeFile(path, every));
    EXPECT_EQ(files.readFile(path), every);

    const std::string empty = home + "/empty.bin";
    // An empty span must still create the file, with length zero, rather than count as nothing to
    // do.
    ASSERT_TRUE(files.writeFile(empty, {}));
    EXPECT_EQ(std::filesystem::file_size(empty), 0U);
    EXPECT_EQ(files.readFile(empty), std::vector<std::uint8_t>{});
    EXPECT_EQ(files.readTextFile(empty), "");
}

TEST_F(FileServiceTest, ReplacingLeavesExactlyTheNewContent) {
    const std::string path = home + "/notes.txt";
    // The first content is far longer than the second, so a write that failed to shorten the file
    // would leave a tail of "o" behind.
    ASSERT_TRUE(files.writeTextFile(path, std::string(10000, 'o') + "\n"));
    ASSERT_TRUE(files.writeTextFile(path, "héllo"));
    EXPECT_EQ(contentOf(path), "h\xC3\xA9llo") << "UTF-8, no byte-order mark, nothing of the old content";
    EXPECT_EQ(namesIn(home), std::vector<std::string>{"notes.txt"});
}

TEST_F(FileServiceTest, ReplacingKeepsTheFilesPermissions) {
    const std::string path = root.file("home/private.json", "old");
    // Replacing puts a new file under the old name, so the mode has to be carried over; otherwise
    // a file private to its owner could become readable by others.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(files.writeTextFile(path, "new"));
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The scope resolves the link first, so the write lands on Documents/target.txt. Renaming over the
// path as given would turn the link into a regular file and leave the target with its old content.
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
    // Writing past the size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with EFBIG instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = limit;
    // Only the soft limit is lowered, so it can be raised again without privileges. Of the 1000
    // bytes at most 16 fit, which makes the write fail after it has begun.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto outcome = files.writeTextFile(path, std::string(1000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Limit and handler are put back before the first assertion, since a failing ASSERT returns
    // from the test and would leave both in force for later tests.
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(),
              "failed to write bytes to file at path: " + path + " with error: File too large (os error 27)");
    EXPECT_EQ(contentOf(path), "old content");
    EXPECT_EQ(namesIn(home), std::vector<std::string>{"backup.json"});
}

// Runs `body` where it cannot pass over file permissions: in a child process that gives up root's powers
// when the tests run as root, here otherwise.
std::vector<std::string> withoutPrivileges(const std::function<std::vector<std::string>()>& body) {
    if (::geteuid() != 0) return body();
    // The user id must go last: once setuid has given up root, setgroups and setgid would be
    // refused. Bodies return text instead of asserting, because a failure recorded in the child
    // does not reach the parent's test result.
    return linesFromChild(
        [] { return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0; }, body);
}

// Sets the times of `path` itself, not of what a link leads to, to two minutes ago.
void makeOld(const std::string& path) {
    const timespec old{.tv_sec = ::time(nullptr) - 120, .tv_nsec = 0};
    const timespec times[2] = {old, old};
    // An ASSERT in a helper returns from the helper alone, so the calling test goes on after the
    // failure is recorded.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST_F(FileServiceTest, PermissionDenialUsesTheSystemText) {
    using std::filesystem::perms;
    // The child may run as another user, who needs execute permission on this folder to reach
    // anything below it.
    std::filesystem::permissions(root.path(), perms::owner_all | perms::group_read | perms::group_exec |
                                                  perms::others_read | perms::others_exec);
    const std::string unreadable = root.file("home/unreadable.txt", "x");
    std::filesystem::permissions(unreadable, perms::none);
    // Renaming over a file needs write permission on its folder, not on the file, so the file's
    // own read-only mode has to be respected separately.
    const std::string readOnly = root.file("home/read-only.txt", "old");
    std::filesystem::permissions(readOnly, perms::owner_read | perms::group_read | perms::others_read);
    // Without its write bit the folder accepts no new entry. It stays empty, so it can be removed
    // later without giving the bit back.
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
    // /dev/shm is normally a memory file system mounted apart from the temporary folder. The path
    // lies outside home, so without a pick it is forbidden.
    const TempFolder otherVolume("/dev/shm");
    const std::string picked = otherVolume / "invoice.pdf";
    EXPECT_EQ(failureText(files.writeFile(picked, bytesOf("%PDF"))), "forbidden path: " + picked);

    // Allowed after files was constructed, yet effective for it, because the service reads the
    // scope through a reference.
    scope.allowPicked(picked);
    ASSERT_TRUE(files.writeFile(picked, bytesOf("%PDF")));
    EXPECT_EQ(contentOf(picked), "%PDF");
    EXPECT_EQ(files.exists(picked), true);

    // A second scope with the same folders stands for the next run of the program. It knows
    // nothing of the pick, so the same path is forbidden again and the content stays as written.
    const PathScope laterScope(ScopeFolders{.home = home, .documents = "", .downloads = ""});
    FileService laterRun(laterScope);
    EXPECT_EQ(failureText(laterRun.writeFile(picked, bytesOf("%PDF-2"))), "forbidden path: " + picked);
    EXPECT_EQ(contentOf(picked), "%PDF");
}

TEST_F(FileServiceTest, ExistsAnswersInsideTheScope) {
    root.file("home/there.txt");
    EXPECT_EQ(files.exists(home + "/there.txt"), true);
    // A path that does not exist is a successful answer of false; an error is kept for paths
    // outside the scope. A folder counts as existing.
    EXPECT_EQ(files.exists(home + "/not-there.txt"), false);
    EXPECT_EQ(files.exists(home), true);
}

// home/  pipe (no writer)   quiet-pipe (a writer that sends nothing)   folder/   huge.bin (1 GiB and a byte,
// sparse)   and /dev/zero, picked in a dialog. Each read runs in a child, so one that never ends fails the case.
TEST_F(FileServiceTest, ReadsAnswerAtOnceForWhatIsNotARegularFileOfAtMostOneGibibyte) {
    const std::string pipe = home + "/pipe";
    const std::string quietPipe = home + "/quiet-pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(quietPipe.c_str(), 0644), 0);
    // On Linux, opening a pipe for both reading and writing returns at once, while opening it for
    // writing alone would wait for a reader. The descriptor stays open through the loop, so a
    // reader finds a writer but no data and no end.
    const int quietWriter = ::open(quietPipe.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(quietWriter, 0);
    const std::string folder = root.folder("home/folder");
    const std::string huge = root.file("home/huge.bin");
    // The size is 1073741825 bytes, one above the limit, so it is refused on the reported size
    // before a byte is read. Growing the file this way allocates no data blocks on file systems
    // with sparse files.
    std::filesystem::resize_file(huge, (std::uintmax_t{1} << 30) + 1);
    // The device lies outside home, so it needs a pick to get past the scope and reach the check
    // for a regular file.
    scope.allowPicked("/dev/zero");

    const auto notRegular = [](const std::string& path) {
        return "failed to open file at path: " + path + " with error: not a regular file";
    };
    const std::pair<std::string, std::string> cases[] = {
        {pipe, notRegular(pipe)},
        {quietPipe, notRegular(quietPipe)},
        {"/dev/zero", notRegular("/dev/zero")},
        {folder, "failed to read file as text at path: " + folder + " with error: Is a directory (os error 21)"},
        {huge, "failed to read file as text at path: " + huge + " with error: file is larger than 1 GiB"},
    };
    for (const auto& [path, failure] : cases) {
        const auto texts = linesFromChild([] { return true; },
                                          [&] {
                                              return std::vector<std::string>{failureText(files.readTextFile(path)),
                                                                              failureText(files.readFile(path))};
                                          });
        EXPECT_EQ(texts, (std::vector<std::string>{failure, failure})) << path;
    }
    ::close(quietWriter);
}

// home/  pipe (a reader waits)   quiet-pipe (no reader)   null (the null device, where the system lets a test make
// one). Renaming a new file over them would leave the reader with nothing and the node gone: each stays as it was.
TEST_F(FileServiceTest, WritesRefuseWhatIsNotARegularFile) {
    const std::string pipe = home + "/pipe";
    const std::string quietPipe = home + "/quiet-pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(quietPipe.c_str(), 0644), 0);
    // A non-blocking open for reading succeeds without a writer. With this reader waiting, an open
    // for writing would succeed too, so the refusal must come from the file type.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::vector<std::pair<std::string, mode_t>> targets = {{pipe, S_IFIFO}, {quietPipe, S_IFIFO}};
    const std::string device = home + "/null";
    // Making a device node usually takes root, so the device joins the list only where the call
    // succeeds.
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) targets.emplace_back(device, S_IFCHR);

    for (const auto& [path, type] : targets) {
        const std::string refused = "failed to open file at path: " + path + " with error: not a regular file";
        EXPECT_EQ(failureText(files.writeFile(path, bytesOf("x"))), refused);
        EXPECT_EQ(failureText(files.writeTextFile(path, "x")), refused);
        struct stat info {};
        // lstat looks at the name itself, so a regular file or a link put in the node's place
        // would show.
        ASSERT_EQ(::lstat(path.c_str(), &info), 0) << path;
        EXPECT_EQ(info.st_mode & S_IFMT, type) << path;
    }
    char byte = 0;
    // A result of 1 would mean that a byte reached the pipe. With no data the call gives 0 or -1,
    // and the non-blocking descriptor keeps it from waiting.
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
    // Skipping comes last, after the pipe checks have run, so their failures still count.
    if (targets.size() < 3) GTEST_SKIP() << "this system lets no test make a device; the pipes were checked";
}

// home/swap/note.txt says "inside"; a thread keeps swapping home/swap for a link to root/outside/, whose
// note.txt says "outside", and back.
TEST_F(FileServiceTest, AFolderSwappedForALinkOutsideIsNeitherReadNorWritten) {
    const std::string swap = root.folder("home/swap");
    const std::string note = root.file("home/swap/note.txt", "inside");
    const std::string outside = root.folder("outside");
    const std::string outsideNote = root.file("outside/note.txt", "outside");
    std::atomic<bool> stop = false;
    std::thread swapper([&] {
        const std::string kept = home + "/kept";
        // The error-code overloads do not throw for failed file operations, which are expected
        // while the main thread uses the same names. An exception leaving the thread would end the
        // process.
        std::error_code ignored;
        while (!stop) {
            std::filesystem::rename(swap, kept, ignored);
            std::filesystem::create_symlink(outside, swap, ignored);
            // Removes the link, not the folder it points to. Had the earlier rename failed, swap
            // would still be a non-empty folder, which this call refuses to delete.
            std::filesystem::remove(swap, ignored);
            std::filesystem::rename(kept, swap, ignored);
        }
    });
    int outsideReads = 0;
    int outsideWrites = 0;
    for (int round = 0; round < 500; ++round) {
        // The read may also fail or find the inside text, depending on where the swap stands; only
        // the outside text counts against it.
        if (files.readTextFile(note) == "outside") ++outsideReads;
        (void)files.writeTextFile(note, "written in round " + std::to_string(round));
        // The count of names catches a temporary file dropped in the outside folder even when
        // note.txt itself is unchanged.
        if (contentOf(outsideNote) != "outside" || namesIn(outside).size() != 1) {
            ++outsideWrites;
            // Restores the outside folder so that one stray write is not counted again in later
            // rounds.
            std::filesystem::remove_all(outside);
            root.file("outside/note.txt", "outside");
        }
    }
    // The thread uses locals of this test and must be joined before they go. Destroying a
    // std::thread that is still joinable ends the process, so no ASSERT that could return early
    // stands between its start and the join.
    stop = true;
    swapper.join();
    EXPECT_EQ(outsideReads, 0);
    EXPECT_EQ(outsideWrites, 0);
}

// Leftovers of killed writers beside home/backup.json, two minutes old unless said: only our regular files
// that old go.
TEST_F(FileServiceTest, StaleTemporaryFilesOfOursAreRemovedBeforeAWrite) {
    struct Entry {
        std::string name;
        enum { File, Folder, Link } kind;
        bool old;
        bool kept;
    };
    // Together the entries pin the conditions for removal: the name starts with ".brindle-write-",
    // the entry is a regular file, and it is old. The young file could belong to a writer still at
    // work. ".brindle-writer" lacks the final hyphen, and the last two names do not start with the
    // prefix.
    const Entry entries[] = {
        {".brindle-write-1a2b3c", Entry::File, true, false}, {".brindle-write-ffffffff", Entry::File, true, false},
        {".brindle-write-4d5e6f", Entry::File, false, true}, {".brindle-write-folder", Entry::Folder, true, true},
        {".brindle-write-link", Entry::Link, true, true},    {".brindle-writer", Entry::File, true, true},
        {"brindle-write-7a8b9c", Entry::File, true, true},   {"notes.brindle-write-1", Entry::File, true, true},
    };
    std::vector<std::string> kept = {"backup.json"};
    for (const auto& entry : entries) {
        const std::string path = home + "/" + entry.name;
        if (entry.kind == Entry::File) root.file("home/" + entry.name, "left");
        if (entry.kind == Entry::Folder) root.folder("home/" + entry.name);
        if (entry.kind == Entry::Link) root.link("home/" + entry.name, home + "/backup.json");
        // Ageing follows creation, which would set the times to now. The link points at
        // backup.json, which does not exist yet, so its times can be set only on the link itself.
        if (entry.old) makeOld(path);
        if (entry.kept) kept.push_back(entry.name);
    }
    std::ranges::sort(kept);
    // The write is what triggers the clean-up; no separate call is made for it.
    ASSERT_TRUE(files.writeTextFile(home + "/backup.json", "{}"));
    EXPECT_EQ(namesIn(home), kept);
    EXPECT_EQ(contentOf(home + "/backup.json"), "{}");
}

// On a file system without unnamed files (made so in a child process, one per answer such systems give):
// a new file, a replaced one, a write that fails part way. home/ also holds a stale and a fresh leftover.
TEST_F(FileServiceTest, WhereUnnamedFilesAreRefusedANamedTemporaryFileIsUsedAndNeverLeftBehind) {
    const std::string path = home + "/backup.json";
    for (const int refusal : {EOPNOTSUPP, EISDIR, EINVAL}) {
        // Starts the round without backup.json, so the first write creates a file and the second
        // replaces one.
        std::filesystem::remove(path);
        makeOld(root.file("home/.brindle-write-stale", "left"));
        root.file("home/.brindle-write-fresh", "at work");
        // The refusal is set up inside the child, so the parent and the next round, with a
        // different error, start without it.
        const auto lines = linesFromChild(
            [refusal] { return testing::refuseUnnamedFiles(refusal); },
            [&] {
                // Probes that the refusal is in force. If an unnamed file could still be made, the
                // writes below would pass without touching the named temporary file, and the first
                // returned string would give that away.
                const int unnamed = ::open(home.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
                std::vector<std::string> out = {unnamed < 0 ? systemErrorText(errno) : "unnamed file made"};
                out.push_back(failureText(files.writeTextFile(path, "first")));
                out.push_back(contentOf(path));
                out.push_back(failureText(files.writeTextFile(path, "second")));
                out.push_back(contentOf(path));
                // Signal and limit need no restoring here, as they end with the child.
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit small{};
                ::getrlimit(RLIMIT_FSIZE, &small);
                small.rlim_cur = 16;
                ::setrlimit(RLIMIT_FSIZE, &small);
                out.push_back(failureText(files.writeTextFile(path, std::string(1000, 'n'))));
                out.push_back(contentOf(path));
                return out;
            });
        EXPECT_EQ(lines, (std::vector<std::string>{systemErrorText(refusal), "ok", "first", "ok", "second",
                                                   "failed to write bytes to file at path: " + path +
                                                       " with error: File too large (os error 27)",
                                                   "second"}))
            << systemErrorText(refusal);
        // The stale leftover is gone, the fresh one is kept, and the write that failed part way
        // has removed its own temporary file.
        EXPECT_EQ(namesIn(home), (std::vector<std::string>{".brindle-write-fresh", "backup.json"}))
            << systemErrorText(refusal);
    }
}

TEST_F(FileServiceTest, OnlyAFolderClosedToNewFilesMakesAWriteGoInPlace) {
    // Writing in place gives up the promise of old or new content after a crash, so it is taken
    // only when the folder itself refuses new files. A full disk, a spent quota or too many open
    // files must fail instead and leave the old content alone.
    const std::pair<int, bool> cases[] = {
        {EACCES, true},  {EPERM, true},   {EROFS, true},   {ENOSPC, false}, {EDQUOT, false},
        {EMFILE, false}, {ENOENT, false}, {EEXIST, false}, {EIO, false},
    };
    for (const auto& [code, inPlace] : cases) EXPECT_EQ(writesInPlaceAfter(code), inPlace) << systemErrorText(code);
}

// home/closed/ (r-x for all) holds backup.json (rw for its owner, the writer): the file is kept up to date
// in place, and no new file can be made beside it.
TEST_F(FileServiceTest, AWritableFileInAFolderClosedToNewFilesIsWrittenInPlace) {
    using std::filesystem::perms;
    const perms readable = perms::owner_read | perms::group_read | perms::others_read;
    const perms enterable = readable | perms::owner_exec | perms::group_exec | perms::others_exec;
    std::filesystem::permissions(root.path(), enterable | perms::owner_write);
    const std::string closed = root.folder("home/closed");
    // Longer than "shorter", so the first write in place must also cut the file, or part of this
    // text would remain.
    const std::string backup = root.file("home/closed/backup.json", "the old content, longer than the next");
    if (::geteuid() == 0) {
        // Under root the child runs as kNobody, so the file must belong to that user for its owner
        // write bit to apply.
        ASSERT_EQ(::chown(backup.c_str(), kNobody, kNobody), 0);
    }
    std::filesystem::permissions(backup, readable | perms::owner_write);
    // Closed after backup.json has been made, since an ordinary user could not create the file in
    // it afterwards.
    std::filesystem::permissions(closed, enterable);

    const auto lines = withoutPrivileges([&] {
        return std::vector<std::string>{failureText(files.writeTextFile(backup, "shorter")), contentOf(backup),
                                        failureText(files.writeTextFile(backup, "now longer than it ever was")),
                                        contentOf(backup),
                                        failureText(files.writeTextFile(closed + "/new.json", "{}"))};
    });
    // The third result shows that writing in place needs an existing file: a new name in the same
    // folder keeps the permission error.
    EXPECT_EQ(lines, (std::vector<std::string>{"ok", "shorter", "ok", "now longer than it ever was",
                                               "failed to open file at path: " + closed +
                                                   "/new.json with error: Permission denied (os error 13)"}));
    EXPECT_EQ(namesIn(closed), std::vector<std::string>{"backup.json"});
    // Removing backup.json needs write permission on its folder, so an ordinary user could not
    // clear the folder away without this bit.
    std::filesystem::permissions(closed, perms::owner_write, std::filesystem::perm_options::add);
}

}  // namespace
}  // namespace brindle
