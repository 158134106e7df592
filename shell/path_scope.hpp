#pragma once
// Which paths the file service may touch: the user's home, Documents and Downloads folders and the
// backup folder (names beginning with a dot excluded below them), plus the exact paths the user
// picked in a dialog during this run.

#include <expected>
#include <mutex>
#include <string>
#include <vector>

namespace brindle {

// Absolute folder paths; an empty or relative one is left out of the scope.
struct ScopeFolders {
    std::string home;
    std::string documents;
    std::string downloads;
};

class PathScope {
public:
    explicit PathScope(const ScopeFolders& folders);

    // The user's folders as the system names them.
    static ScopeFolders userFolders();

    // The path to open for `path`, or "forbidden path: " + path. "." and ".." are applied to the
    // text first, then the longest part that exists is resolved with links followed, so what is
    // matched is where the path really leads. Callers must open the returned path, not the given one,
    // and follow no link on the way: it holds none but perhaps a last name that leads nowhere, so a link
    // met later was swapped in after the check.
    // Safe to call from any thread.
    [[nodiscard]] std::expected<std::string, std::string> resolve(const std::string& path) const;

    // Allows exactly this path (as it resolves now) until the scope is destroyed. Safe from any thread.
    void allowPicked(const std::string& path);

private:
    using Names = std::vector<std::string>;

    [[nodiscard]] bool allows(const Names& path) const;

    std::vector<Names> folders_;
    mutable std::mutex pickedMutex_;
    std::vector<Names> picked_;
};

}  // namespace brindle
