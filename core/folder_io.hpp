#pragma once
// Files in a folder held open by its descriptor. A name is looked up in that folder alone and no link is
// followed to reach it, so what is listed, written or removed is in that folder whatever is swapped in
// around it meanwhile. Failures of a file carry the texts the page and the core match on: "failed to open
// file at path: ", "failed to write bytes to file at path: " ... with the system's error text.

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindle {

// "No such file or directory (os error 2)": the system's description, always in English because callers
// match on it, and the error number.
std::string systemErrorText(int code);

// Whether a write whose folder refused the temporary file with `code` writes over the existing file
// instead: only when the folder is closed to new files (its permissions, a read-only mount), never for a
// full disk or a lack of descriptors, where writing over the file could leave it cut short.
bool writesInPlaceAfter(int code);

// "failed to open file at path: <path> with error: <error>".
std::string openFailure(const std::string& path, std::string_view error);
std::string openFailure(const std::string& path, int code);

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    [[nodiscard]] int get() const { return fd_; }
    // Closing can report a failed write on some file systems, so a writer checks it: 0, or -1 with errno.
    int close();

private:
    int fd_;
};

// The folder `name` in `parent`, open for listing, never reached through a link; made first when missing
// and `make`. Else the error number: ELOOP when `name` is a link, wherever it leads, ENOTDIR when it is
// something else than a folder.
std::expected<Descriptor, int> openFolderIn(int parent, const std::string& name, bool make);

// Why openFolderIn failed with `code`, for a message: the system's text, a link said as such.
std::string folderFailureReason(int code);

// The names in an open folder but "." and "..", in no particular order, or the error number.
std::expected<std::vector<std::string>, int> namesIn(int folder);

// Writes all of `bytes` to `fd`: 0, or the error number.
int writeAll(int fd, std::string_view bytes);
// Writes all of `pieces`, one after the other, in large writes whatever their sizes.
int writeAll(int fd, std::span<const std::string_view> pieces);

// Makes a new name or a rename in `folder` durable. The content is already on disk, and some file systems
// refuse to sync a folder, so a failure here changes nothing for the caller: a crash then leaves the old
// content.
void syncFolder(int folder);

// Makes `name` in `folder` hold `bytes`, through a temporary file in the same folder that is flushed to disk
// and renamed over it, so a crash leaves either the old content or the new; the temporary file has no name
// until then where the file system allows. An existing file keeps its permissions; a link is replaced, never
// followed. A file that may be written in a folder that takes no new files is written over in place.
// `path` names the file in failure texts.
std::expected<void, std::string> replaceFileIn(int folder, const std::string& name, std::string_view bytes,
                                               const std::string& path);
// The same with the bytes of `pieces` one after the other.
std::expected<void, std::string> replaceFileIn(int folder, const std::string& name,
                                               std::span<const std::string_view> pieces, const std::string& path);

// The application's own folder, which holds the store, the snapshots and the text kept from the store. It is
// opened once, and the folders in it through it, by name and never through a link: one swapped for a link to
// somewhere else is refused, so nothing the application writes or removes in them lands outside. Safe to use
// from any thread.
class DataFolder {
public:
    // Opens `path`, making it when missing; a failure is kept and is every later open's. The path itself
    // may lead through a link (a data folder moved to another disk, say): the store is opened by it too.
    explicit DataFolder(std::filesystem::path path);

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    // The folder `name` in it, as openFolderIn opens it.
    [[nodiscard]] std::expected<Descriptor, int> open(const std::string& name, bool make) const;

private:
    std::filesystem::path path_;
    std::expected<Descriptor, int> folder_;
};

}  // namespace brindle
