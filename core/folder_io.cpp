#include "core/folder_io.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <system_error>
#include <vector>

namespace brindle {
namespace {

constexpr std::string_view kTemporaryPrefix = ".brindle-write-";
// A temporary file of ours this old belongs to no write still at work: writing keeps its time current,
// and a backup is written in far less.
constexpr std::time_t kStaleTemporarySeconds = 60;

std::string writeFailure(const std::string& path, int code) {
    return "failed to write bytes to file at path: " + path + " with error: " + systemErrorText(code);
}

// A writer killed before its rename leaves its temporary file: a named one at any point of the write, an
// unnamed one only between its link and its rename. Ours that are old enough go before a new one is made.
void removeStaleTemporaries(int folder) {
    const auto names = namesIn(folder);
    if (!names) return;
    const std::time_t staleBefore = std::time(nullptr) - kStaleTemporarySeconds;
    for (const auto& name : *names) {
        struct stat info {};
        if (name.starts_with(kTemporaryPrefix) && ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_mtime < staleBefore) {
            ::unlinkat(folder, name.c_str(), 0);
        }
    }
}

// Calls `take` with new temporary names until one is not taken already: the name taken, or the error.
template <class Take>
std::expected<std::string, int> takeFreshName(const Take& take) {
    thread_local std::minstd_rand random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char digits[8];
        const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(random()), 16).ptr;
        std::string name = std::string(kTemporaryPrefix) + std::string(digits, end);
        if (take(name)) return name;
        if (errno != EEXIST) return std::unexpected(errno);
    }
    return std::unexpected(EEXIST);
}

// The new content's file until it takes the target's name. It has no name where the file system allows,
// so a writer killed while writing it leaves nothing; elsewhere it is named, and removed again on every
// failure.
class TemporaryFile {
public:
    explicit TemporaryFile(int folder) : folder_(folder) {
        removeStaleTemporaries(folder);
        file_ = Descriptor(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        if (file_.get() >= 0) return;
        // What file systems without unnamed files answer, old kernels included.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            error_ = errno;
            return;
        }
        const auto named = takeFreshName([&](const std::string& name) {
            file_ =
                Descriptor(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
            return file_.get() >= 0;
        });
        if (named) {
            name_ = *named;
        } else {
            error_ = named.error();
        }
    }
    ~TemporaryFile() {
        if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    [[nodiscard]] int get() const { return file_.get(); }
    // The error number when the file could not be made, else 0.
    [[nodiscard]] int error() const { return error_; }

    // Gives the content `target`'s name in the folder, then closes it: 0, or the error number. A link
    // cannot replace a file, so an unnamed file linked over one takes a name of its own until the rename
    // right after; nothing else comes between them.
    int replace(const std::string& target, bool targetExists) {
        if (name_.empty()) {
            const std::string self = "/proc/self/fd/" + std::to_string(file_.get());
            const auto link = [&](const std::string& name) {
                return ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
            };
            if (!targetExists && link(target)) return file_.close() == 0 ? 0 : errno;
            if (!targetExists && errno != EEXIST) return errno;
            const auto named = takeFreshName(link);
            if (!named) return named.error();
            name_ = *named;
        }
        if (::renameat(folder_, name_.c_str(), folder_, target.c_str()) != 0) return errno;
        name_.clear();
        return file_.close() == 0 ? 0 : errno;
    }

private:
    int folder_;
    Descriptor file_{-1};
    std::string name_;  // while the file has a name of its own
    int error_ = 0;
};

// Writes over the file itself, then cuts it to the new length: not atomic, but a content no longer than
// the old one needs no new space on the disk.
std::expected<void, std::string> writeInPlace(const std::string& path, Descriptor& file,
                                              std::span<const std::string_view> pieces) {
    const auto fail = [&](int code) { return std::unexpected(writeFailure(path, code)); };
    if (const int code = writeAll(file.get(), pieces)) return fail(code);
    off_t size = 0;
    for (const auto piece : pieces) size += static_cast<off_t>(piece.size());
    if (::ftruncate(file.get(), size) != 0) return fail(errno);
    if (::fsync(file.get()) != 0) return fail(errno);
    if (file.close() != 0) return fail(errno);
    return {};
}

// The folder at `path`, made when missing, or the error number.
std::expected<Descriptor, int> openMade(const std::filesystem::path& path) {
    std::error_code ignored;  // opening reports why it is not there
    std::filesystem::create_directories(path, ignored);
    Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return std::unexpected(errno);
    return folder;
}

}  // namespace

std::string systemErrorText(int code) {
    const char* description = ::strerrordesc_np(code);
    const std::string number = std::to_string(code);
    return (description ? std::string(description) : "Unknown error " + number) + " (os error " + number + ")";
}

bool writesInPlaceAfter(int code) {
    return code == EACCES || code == EPERM || code == EROFS;
}

std::string openFailure(const std::string& path, std::string_view error) {
    return "failed to open file at path: " + path + " with error: " + std::string(error);
}

std::string openFailure(const std::string& path, int code) {
    return openFailure(path, systemErrorText(code));
}

Descriptor::~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

int Descriptor::close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
}

std::expected<Descriptor, int> openFolderIn(int parent, const std::string& name, bool make) {
    // A link in the folder's place is not replaced by a folder: making one there fails as taken.
    if (make && ::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) return std::unexpected(errno);
    Descriptor folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() >= 0) return folder;
    const int code = errno;
    // Asking for a folder, the system answers a link with ENOTDIR, as it does a file.
    struct stat info {};
    if ((code == ENOTDIR || code == ELOOP) && ::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(info.st_mode)) {
        return std::unexpected(ELOOP);
    }
    return std::unexpected(code);
}

std::string folderFailureReason(int code) {
    return code == ELOOP ? "Is a symbolic link, not a folder" : std::generic_category().message(code);
}

std::expected<std::vector<std::string>, int> namesIn(int folder) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return std::unexpected(errno);
    const auto closeListing = [](DIR* opened) { ::closedir(opened); };
    const std::unique_ptr<DIR, decltype(closeListing)> entries(::fdopendir(listing), closeListing);
    if (!entries) {
        const int code = errno;
        ::close(listing);
        return std::unexpected(code);
    }
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(entries.get());
        if (!entry) break;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    if (errno != 0) return std::unexpected(errno);
    return names;
}

int writeAll(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno != EINTR) return errno;
        done += static_cast<std::size_t>(std::max<ssize_t>(put, 0));
    }
    return 0;
}

int writeAll(int fd, std::span<const std::string_view> pieces) {
    // Records are small pieces: they are gathered into large writes, which the system takes far faster than
    // as many pieces of a hundred bytes.
    constexpr std::size_t kGathered = std::size_t{1} << 20;
    std::string gathered;
    gathered.reserve(kGathered);
    for (const auto piece : pieces) {
        if (gathered.size() + piece.size() > kGathered) {
            if (const int code = writeAll(fd, gathered)) return code;
            gathered.clear();
        }
        if (piece.size() >= kGathered) {
            if (const int code = writeAll(fd, piece)) return code;
        } else {
            gathered += piece;
        }
    }
    return writeAll(fd, gathered);
}

void syncFolder(int folder) {
    const Descriptor listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing.get() >= 0) ::fsync(listing.get());
}

std::expected<void, std::string> replaceFileIn(int folder, const std::string& name, std::string_view bytes,
                                               const std::string& path) {
    return replaceFileIn(folder, name, std::span(&bytes, 1), path);
}

std::expected<void, std::string> replaceFileIn(int folder, const std::string& name,
                                               std::span<const std::string_view> pieces, const std::string& path) {
    // Renaming over a file does not ask whether the file itself may be written, and would report a bad
    // name only after writing: the target is first opened as an in-place write would open it, which keeps
    // that write's failures (a folder, a read-only file, a name too long). A link found here is replaced,
    // never followed.
    struct stat existing {};
    const bool found = ::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (!found && errno != ENOENT) return std::unexpected(openFailure(path, errno));
    // Renaming over a pipe or a device would put a file in its place while its reader gets nothing. A folder
    // fails below as opening it would.
    if (found && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
        return std::unexpected(openFailure(path, "not a regular file"));
    }
    const bool replacing = found && !S_ISLNK(existing.st_mode);
    Descriptor current(
        replacing ? ::openat(folder, name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW) : -1);
    if (replacing && current.get() < 0) return std::unexpected(openFailure(path, errno));

    TemporaryFile file(folder);
    if (const int code = file.error()) {
        if (replacing && S_ISREG(existing.st_mode) && writesInPlaceAfter(code)) {
            return writeInPlace(path, current, pieces);
        }
        return std::unexpected(openFailure(path, code));
    }
    const auto fail = [&](int code) { return std::unexpected(writeFailure(path, code)); };
    if (replacing && ::fchmod(file.get(), existing.st_mode & 07777) != 0) return fail(errno);
    if (const int code = writeAll(file.get(), pieces)) return fail(code);
    if (::fsync(file.get()) != 0) return fail(errno);
    if (const int code = file.replace(name, replacing)) return fail(code);
    syncFolder(folder);
    return {};
}

DataFolder::DataFolder(std::filesystem::path path) : path_(std::move(path)), folder_(openMade(path_)) {}

std::expected<Descriptor, int> DataFolder::open(const std::string& name, bool make) const {
    if (!folder_) return std::unexpected(folder_.error());
    return openFolderIn(folder_->get(), name, make);
}

}  // namespace brindle
