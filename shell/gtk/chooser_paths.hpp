#pragma once
// Where the file choosers open and which path a save chooser answers. Kept free of the toolkit, so
// that the rules can be checked without a display.

#include "core/platform.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace brindle {

// The path a save chooser's answer is written to. A file name without an extension gets the first
// extension of the selected filter (the first filter when none is), so that the file is listed when
// it is looked for with that filter again. A leading dot marks a hidden file, not an extension.
[[nodiscard]] std::string savedPath(std::string chosen, const std::vector<FileFilter>& filters,
                                    std::optional<std::size_t> selectedFilter);

// The folder a chooser opens in: that of `rememberedPath` while it is there, else the Documents
// folder while it is there, else `home`. Relative paths are passed over: the toolkit would read them
// against the folder the program was started in.
[[nodiscard]] std::string startFolder(const std::optional<std::string>& rememberedPath,
                                      const std::optional<std::string>& documents, const std::string& home);

}  // namespace brindle
