#include "shell/file_service.hpp"

#include "core/utf8.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

namespace brindle {
namespace {

// Far above any real backup. A larger file, or one that never ends, would only fill the memory.
constexpr off_t kLargestRead = off_t{1} << 30;

constexpr std::string_view kTemporaryPrefix = ".brindle-write-";
// A temporary file of ours this old belongs to no write still at work: writing keeps its time current,
// and a backup is written in far less.
constexpr std::time_t kStaleTemporarySeconds = 60;

std::string openFailure(const std::string& path, std::string_view error) {
    return "failed to open file at path: " + path + " with error: " + std::string(error);
}

std::string openFailure(const std::string& path, int code) { return openFailure(path, systemErrorText(code)); }

std::string writeFailure(const std::string& path, int code) {
    return "failed to write bytes to file at path: " + path + " with error: " + systemErrorText(code);
}

std::string readFailure(const std::string& path, std::string_view error) {
    return "failed to read file as text at path: " + path + " with error: " + std::string(error);
}

std::string readFailure(const std::string& path, int code) { return readFailure(path, systemErrorText(code)); }

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    [[nodiscard]] int get() const { return fd_; }
    // Closing can report a failed write on some file systems, so a writer checks it.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// A path's folder, open, and its last name.
struct Place {
    Descriptor folder;
    std::string name;
};

// Opens the folder of a resolved path from the root one name at a time, following no link. The scope
// checked a path without links, so a link met here was swapped in since: it is refused, never followed
// out of the scope.
std::expected<Place, int> openPlace(std::string_view resolved) {
    Descriptor folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return std::unexpected(errno);
    std::size_t start = 1;
    for (std::size_t slash; (slash = resolved.find('/', start)) != std::string_view::npos; start = slash + 1) {
        const std::string name(resolved.substr(start, slash - start));
        Descriptor inner(::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (inner.get() < 0) return std::unexpected(errno);
        folder = std::move(inner);
    }
    std::string name(resolved.substr(start));
    return Place{std::move(folder), name.empty() ? "." : std::move(name)};
}

std::expected<Place, std::string> locate(const PathScope& scope, const std::string& path) {
    const auto target = scope.resolve(path);
    if (!target) return std::unexpected(target.error());
    auto place = openPlace(*target);
    if (!place) return std::unexpected(openFailure(path, place.error()));
    return std::move(*place);
}

// 0, or the error number.
int writeAll(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno != EINTR) return errno;
        done += static_cast<std::size_t>(std::max<ssize_t>(put, 0));
    }
    return 0;
}

// Makes a rename durable. The content is already on disk, and some file systems refuse to sync a
// folder, so a failure here changes nothing for the caller: a crash then leaves the old content.
void syncFolder(int folder) {
    const Descriptor listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing.get() >= 0) ::fsync(listing.get());
}

// A writer killed before its rename leaves its temporary file: a named one at any point of the write, an
// unnamed one only between its link and its rename. Ours that are old enough go before a new one is made.
void removeStaleTemporaries(int folder) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    const auto closeListing = [](DIR* opened) { ::closedir(opened); };
    const std::unique_ptr<DIR, decltype(closeListing)> entries(::fdopendir(listing), closeListing);
    if (!entries) {
        ::close(listing);
        return;
    }
    const std::time_t staleBefore = std::time(nullptr) - kStaleTemporarySeconds;
    while (const dirent* entry = ::readdir(entries.get())) {
        struct stat info {};
        if (std::string_view(entry->d_name).starts_with(kTemporaryPrefix) &&
            ::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            info.st_mtime < staleBefore) {
            ::unlinkat(folder, entry->d_name, 0);
        }
    }
}

// Calls `take` with new temporary names until one is not taken already: the name taken, or the error.
template <class Take>
std::expected<std::string, int> takeFreshName(const Take& take) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        char digits[8];
        const auto end = std::to_chars(digits, digits + sizeof digits, g_random_int(), 16).ptr;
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
std::expected<void, std::string> writeInPlace(const std::string& path, Descriptor& file, std::string_view bytes) {
    const auto fail = [&](int code) { return std::unexpected(writeFailure(path, code)); };
    if (const int code = writeAll(file.get(), bytes)) return fail(code);
    if (::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0) return fail(errno);
    if (::fsync(file.get()) != 0) return fail(errno);
    if (file.close() != 0) return fail(errno);
    return {};
}

}  // namespace

std::string systemErrorText(int code) {
    const char* description = ::strerrordesc_np(code);
    const std::string number = std::to_string(code);
    return (description ? std::string(description) : "Unknown error " + number) + " (os error " + number + ")";
}

bool writesInPlaceAfter(int code) { return code == EACCES || code == EPERM || code == EROFS; }

std::expected<std::vector<std::uint8_t>, std::string> FileService::readFile(const std::string& path) {
    const auto bytes = readBytes(path);
    if (!bytes) return std::unexpected(bytes.error());
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

std::expected<std::string, std::string> FileService::readTextFile(const std::string& path) {
    const auto bytes = readBytes(path);
    if (!bytes) return std::unexpected(bytes.error());
    std::string_view text = *bytes;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return decodeUtf8Lossy(text);
}

std::expected<void, std::string> FileService::writeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    return write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::expected<void, std::string> FileService::writeTextFile(const std::string& path, std::string_view text) {
    return write(path, text);
}

std::expected<bool, std::string> FileService::exists(const std::string& path) const {
    const auto target = scope_.resolve(path);
    if (!target) return std::unexpected(target.error());
    struct stat info {};
    return ::stat(target->c_str(), &info) == 0;
}

std::expected<std::string, std::string> FileService::readBytes(const std::string& path) const {
    const auto place = locate(scope_, path);
    if (!place) return std::unexpected(place.error());
    // Opened without blocking, since a pipe with no writer would hold the open forever; only a regular file
    // is then read, where the flag changes nothing.
    const Descriptor file(
        ::openat(place->folder.get(), place->name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (file.get() < 0) return std::unexpected(openFailure(path, errno));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return std::unexpected(readFailure(path, errno));
    // A folder answers as reading it would.
    if (S_ISDIR(info.st_mode)) return std::unexpected(readFailure(path, EISDIR));
    if (!S_ISREG(info.st_mode)) return std::unexpected(openFailure(path, "not a regular file"));
    const auto tooLarge = [&] { return std::unexpected(readFailure(path, "file is larger than 1 GiB")); };
    if (info.st_size > kLargestRead) return tooLarge();
    std::string bytes;
    // Room for the last read, which finds the end.
    bytes.reserve(static_cast<std::size_t>(info.st_size) + 65536);
    for (;;) {
        // The file may grow while it is read.
        if (bytes.size() > static_cast<std::size_t>(kLargestRead)) return tooLarge();
        const std::size_t size = bytes.size();
        bytes.resize(size + 65536);
        const ssize_t got = ::read(file.get(), bytes.data() + size, 65536);
        bytes.resize(size + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got == 0) return bytes;
        if (got < 0 && errno != EINTR) return std::unexpected(readFailure(path, errno));
    }
}

std::expected<void, std::string> FileService::write(const std::string& path, std::string_view bytes) const {
    const auto place = locate(scope_, path);
    if (!place) return std::unexpected(place.error());
    const int folder = place->folder.get();
    // Renaming over a file does not ask whether the file itself may be written, and would report a bad
    // name only after writing: the target is first opened as an in-place write would open it, which keeps
    // that write's failures (a folder, a read-only file, a name too long). A link found here is one that
    // led nowhere when the scope resolved it: it is replaced, never followed.
    struct stat existing {};
    const bool found = ::fstatat(folder, place->name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (!found && errno != ENOENT) return std::unexpected(openFailure(path, errno));
    // Renaming over a pipe or a device would put a file in its place while its reader gets nothing. A folder
    // fails below as opening it would.
    if (found && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
        return std::unexpected(openFailure(path, "not a regular file"));
    }
    const bool replacing = found && !S_ISLNK(existing.st_mode);
    Descriptor current(
        replacing ? ::openat(folder, place->name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW)
                  : -1);
    if (replacing && current.get() < 0) return std::unexpected(openFailure(path, errno));

    TemporaryFile file(folder);
    if (const int code = file.error()) {
        if (replacing && S_ISREG(existing.st_mode) && writesInPlaceAfter(code)) {
            return writeInPlace(path, current, bytes);
        }
        return std::unexpected(openFailure(path, code));
    }
    const auto fail = [&](int code) { return std::unexpected(writeFailure(path, code)); };
    if (replacing && ::fchmod(file.get(), existing.st_mode & 07777) != 0) return fail(errno);
    if (const int code = writeAll(file.get(), bytes)) return fail(code);
    if (::fsync(file.get()) != 0) return fail(errno);
    if (const int code = file.replace(place->name, replacing)) return fail(code);
    syncFolder(folder);
    return {};
}

}  // namespace brindle
