#include "shell/path_scope.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

namespace brindle {
namespace {

using Names = std::vector<std::string>;

// The names of an absolute path, "." and empty names dropped and each ".." taking away the name before
// it (staying at the root); nothing for a relative path or one holding a NUL byte, which no system call
// would see whole.
std::optional<Names> lexicalNames(std::string_view path) {
    if (!path.starts_with('/') || path.find('\0') != std::string_view::npos) return std::nullopt;
    Names names;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view name = path.substr(start, end - start);
        if (name == "..") {
            if (!names.empty()) names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.emplace_back(name);
        }
        start = end + 1;
    }
    return names;
}

std::string joined(const Names& names, std::size_t count) {
    if (count == 0) return "/";
    std::string path;
    for (std::size_t i = 0; i < count; ++i) {
        path += '/';
        path += names[i];
    }
    return path;
}

std::optional<Names> realNames(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return std::nullopt;
    return lexicalNames(real.get());
}

// The longest existing part resolved with links followed; the rest, which cannot exist below a missing
// name, appended as given.
Names resolvedNames(const Names& names) {
    if (auto real = realNames(joined(names, names.size()))) return *real;
    Names resolved;
    std::size_t existing = 0;
    for (; existing < names.size(); ++existing) {
        auto real = realNames(joined(names, existing + 1));
        if (!real) break;
        resolved = std::move(*real);
    }
    for (; existing < names.size(); ++existing) resolved.push_back(names[existing]);
    return resolved;
}

std::string folded(const std::string& name) {
    if (g_utf8_validate(name.c_str(), -1, nullptr)) {
        const std::unique_ptr<gchar, decltype(&g_free)> fold(g_utf8_casefold(name.c_str(), -1), &g_free);
        return fold.get();
    }
    std::string lower = name;
    std::ranges::transform(lower, lower.begin(), [](char c) { return g_ascii_tolower(c); });
    return lower;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Whether `path` lies in `folder` or is it. Letter case is ignored, but where the file system tells case
// apart a name differing in case is another folder, so such a match counts only when both are one folder.
bool startsWith(const Names& path, const Names& folder) {
    if (path.size() < folder.size()) return false;
    bool exact = true;
    for (std::size_t i = 0; i < folder.size(); ++i) {
        if (path[i] == folder[i]) continue;
        if (folded(path[i]) != folded(folder[i])) return false;
        exact = false;
    }
    return exact || sameFile(joined(path, folder.size()), joined(folder, folder.size()));
}

bool hidden(const std::string& name) {
    return name.starts_with('.');
}

}  // namespace

PathScope::PathScope(const ScopeFolders& folders) {
    const std::string backup = folders.home.empty() ? std::string() : folders.home + "/BrindleBackup";
    for (const std::string* folder : {&folders.home, &folders.documents, &folders.downloads, &backup}) {
        if (auto names = lexicalNames(*folder)) folders_.push_back(resolvedNames(*names));
    }
}

ScopeFolders PathScope::userFolders() {
    const auto special = [](GUserDirectory which) {
        const char* path = g_get_user_special_dir(which);
        return std::string(path ? path : "");
    };
    return ScopeFolders{.home = g_get_home_dir(),
                        .documents = special(G_USER_DIRECTORY_DOCUMENTS),
                        .downloads = special(G_USER_DIRECTORY_DOWNLOAD)};
}

std::expected<std::string, std::string> PathScope::resolve(const std::string& path) const {
    if (const auto names = lexicalNames(path)) {
        const Names resolved = resolvedNames(*names);
        if (allows(resolved)) return joined(resolved, resolved.size());
    }
    return std::unexpected("forbidden path: " + path);
}

void PathScope::allowPicked(const std::string& path) {
    const auto names = lexicalNames(path);
    if (!names) return;
    Names resolved = resolvedNames(*names);
    const std::lock_guard lock(pickedMutex_);
    picked_.push_back(std::move(resolved));
}

bool PathScope::allows(const Names& path) const {
    for (const Names& folder : folders_) {
        if (startsWith(path, folder) &&
            std::none_of(path.begin() + static_cast<std::ptrdiff_t>(folder.size()), path.end(), hidden)) {
            return true;
        }
    }
    const std::lock_guard lock(pickedMutex_);
    return std::ranges::any_of(
        picked_, [&](const Names& picked) { return picked.size() == path.size() && startsWith(path, picked); });
}

}  // namespace brindle
