#include "shell/file_service.hpp"

#include "core/utf8.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace brindle {
namespace {

std::string openFailure(const std::string& path, int code) {
    return "failed to open file at path: " + path + " with error: " + systemErrorText(code);
}

std::string writeFailure(const std::string& path, int code) {
    return "failed to write bytes to file at path: " + path + " with error: " + systemErrorText(code);
}

std::string readFailure(const std::string& path, int code) {
    return "failed to read file as text at path: " + path + " with error: " + systemErrorText(code);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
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

std::string folderOf(const std::string& resolved) {
    const auto slash = resolved.rfind('/');
    return slash == 0 ? "/" : resolved.substr(0, slash);
}

// Makes a rename durable. The content is already on disk, and some file systems refuse to sync a
// folder, so a failure here changes nothing for the caller: a crash then leaves the old content.
void syncFolder(const std::string& folder) {
    const Descriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (descriptor.get() >= 0) ::fsync(descriptor.get());
}

}  // namespace

std::string systemErrorText(int code) {
    const char* description = ::strerrordesc_np(code);
    const std::string number = std::to_string(code);
    return (description ? std::string(description) : "Unknown error " + number) + " (os error " + number + ")";
}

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
    const auto target = scope_.resolve(path);
    if (!target) return std::unexpected(target.error());
    const Descriptor file(::open(target->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) return std::unexpected(openFailure(path, errno));
    std::string bytes;
    for (;;) {
        const std::size_t size = bytes.size();
        bytes.resize(size + 65536);
        const ssize_t got = ::read(file.get(), bytes.data() + size, 65536);
        bytes.resize(size + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got == 0) return bytes;
        if (got < 0 && errno != EINTR) return std::unexpected(readFailure(path, errno));
    }
}

std::expected<void, std::string> FileService::write(const std::string& path, std::string_view bytes) const {
    const auto target = scope_.resolve(path);
    if (!target) return std::unexpected(target.error());
    // Renaming over a file does not ask whether the file itself may be written, and would report a bad
    // name only after writing: the target is first checked as an in-place write would open it, which keeps
    // that write's failures (a folder, a read-only file, a name too long).
    struct stat existing {};
    const bool replacing = ::stat(target->c_str(), &existing) == 0;
    if (!replacing && errno != ENOENT) return std::unexpected(openFailure(path, errno));
    if (replacing) {
        const Descriptor probe(::open(target->c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (probe.get() < 0) return std::unexpected(openFailure(path, errno));
    }
    const std::string folder = folderOf(*target);
    std::string temporary = (folder == "/" ? "" : folder) + "/.brindle-write-XXXXXX";
    Descriptor file(g_mkstemp_full(temporary.data(), O_WRONLY | O_CLOEXEC, 0666));
    if (file.get() < 0) return std::unexpected(openFailure(path, errno));

    const auto fail = [&](int code) {
        ::unlink(temporary.c_str());
        return std::unexpected(writeFailure(path, code));
    };
    if (replacing && ::fchmod(file.get(), existing.st_mode & 07777) != 0) return fail(errno);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno != EINTR) return fail(errno);
        done += static_cast<std::size_t>(std::max<ssize_t>(put, 0));
    }
    if (::fsync(file.get()) != 0) return fail(errno);
    if (file.close() != 0) return fail(errno);
    if (::rename(temporary.c_str(), target->c_str()) != 0) return fail(errno);
    syncFolder(folder);
    return {};
}

}  // namespace brindle
