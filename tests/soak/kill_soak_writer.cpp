// The writer that kill_soak.py starts and kills: change after change, each stored in the store and then
// written as the whole file through the file service, as a change and its backup are, and acknowledged on
// standard output once both have returned.
//
//   kill_soak_writer FOLDER [--unnamed-refused] [--changes N]
//
// FOLDER/soak.txt must hold a whole version: the version of change n is lines 1 to n and "end n". The
// store FOLDER/store.sqlite holds the number of the last change under "change". The writer reads the
// file, then makes the next changes, printing "ack N" after each, until it is killed or has made N
// changes. --unnamed-refused makes the file system look like one without unnamed files.

#include "core/sqlite_store.hpp"
#include "shell/file_service.hpp"
#include "shell/testing/refuse_unnamed_files.hpp"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>

namespace {

// The file after change `n`; kill_soak.py builds the same text.
std::string versionText(long n) {
    std::string text;
    for (long i = 1; i <= n; ++i) text += "change " + std::to_string(i) + " of the kill soak, long enough to tear\n";
    return text + "end " + std::to_string(n) + "\n";
}

// The change `text` is the whole version of, or -1.
long changeOf(std::string_view text) {
    const auto end = text.rfind("end ");
    long n = -1;
    if (end == std::string_view::npos ||
        std::from_chars(text.data() + end + 4, text.data() + text.size(), n).ec != std::errc()) {
        return -1;
    }
    return versionText(n) == text ? n : -1;
}

// Written at once, so a line is out before the writer can be killed after it.
void say(const std::string& line) {
    const std::string out = line + "\n";
    for (std::size_t done = 0; done < out.size();) {
        const ssize_t put = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
        if (put < 0 && errno != EINTR) return;
        if (put > 0) done += static_cast<std::size_t>(put);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        say("usage: kill_soak_writer FOLDER [--unnamed-refused] [--changes N]");
        return 2;
    }
    const std::string folder = argv[1];
    bool unnamedRefused = false;
    long changes = -1;
    for (int i = 2; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--unnamed-refused") {
            unnamedRefused = true;
        } else if (argument == "--changes" && i + 1 < argc) {
            changes = std::stol(argv[++i]);
        } else {
            say("unknown argument: " + std::string(argument));
            return 2;
        }
    }
    if (unnamedRefused && !brindle::testing::refuseUnnamedFiles(EOPNOTSUPP)) {
        say("the system took no filter");
        return 2;
    }
    const brindle::PathScope scope(brindle::ScopeFolders{.home = folder, .documents = "", .downloads = ""});
    brindle::FileService files(scope);
    auto store = brindle::SqliteStore::open(folder + "/store.sqlite");
    if (!store) {
        say("store failed: " + store.error());
        return 1;
    }
    const std::string path = folder + "/soak.txt";
    const auto text = files.readTextFile(path);
    if (!text) {
        say("read failed: " + text.error());
        return 1;
    }
    long change = changeOf(*text);
    if (change < 0) {
        say("found a torn file");
        return 1;
    }
    for (long made = 0; changes < 0 || made < changes; ++made) {
        const auto stored = (*store)->set("change", std::to_string(++change));
        if (!stored) {
            say("store failed: " + stored.error());
            return 1;
        }
        const auto written = files.writeTextFile(path, versionText(change));
        if (!written) {
            say("write failed: " + written.error());
            return 1;
        }
        say("ack " + std::to_string(change));
    }
    return 0;
}
