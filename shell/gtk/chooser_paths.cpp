/*
 * Works out the path that a save chooser's answer stands for and the folder a chooser opens in.
 * The first works on the text alone; the second looks at the disk at each call.
 */
#include "shell/gtk/chooser_paths.hpp"

#include <filesystem>

namespace brindle {

std::string savedPath(std::string chosen, const std::vector<FileFilter>& filters,
                      std::optional<std::size_t> selectedFilter) {
    const std::size_t nameStart = chosen.rfind('/') + 1;  // 0 when there is no folder part
    // For ".backup.json" the stem starts at the "b", so the dot before "json" counts as an
    // extension. A name of dots alone, or an empty one, has no stem and stays as it is.
    const std::size_t stemStart = chosen.find_first_not_of('.', nameStart);
    if (stemStart == std::string::npos || chosen.find('.', stemStart) != std::string::npos) return chosen;
    const std::size_t filter = selectedFilter.value_or(0);
    if (filter >= filters.size() || filters[filter].extensions.empty()) return chosen;
    // A pattern such as "*" lets any name through; it is no extension to give.
    const std::string& extension = filters[filter].extensions.front();
    if (extension.empty() || extension.find_first_of("*?[") != std::string::npos) return chosen;
    return chosen + "." + extension;
}

std::string startFolder(const std::optional<std::string>& rememberedPath, const std::optional<std::string>& documents,
                        const std::string& home) {
    const auto usable = [](const std::filesystem::path& folder) {
        // Given an error code, is_directory answers false for a folder it cannot examine instead
        // of throwing.
        std::error_code unreadable;
        return folder.is_absolute() && std::filesystem::is_directory(folder, unreadable);
    };
    if (rememberedPath) {
        if (const auto folder = std::filesystem::path(*rememberedPath).parent_path(); usable(folder)) {
            return folder.string();
        }
    }
    if (documents && usable(*documents)) return *documents;
    return home;
}

}  // namespace brindle
