#pragma once
// The page files compiled into the program, brotli-compressed, with the script hashes computed
// when the program was built.

#include <span>
#include <string_view>

namespace brindle {

struct PageFile {
    std::string_view path;  // "/index.html"
    std::span<const unsigned char> compressed;
    std::span<const std::string_view> inlineScriptHashes;  // HTML files: one per script element
};

struct PageBundle {
    std::span<const PageFile> files;
    std::span<const std::string_view> globalScriptHashes;  // one per script file
};

// The bundle generated at build time.
const PageBundle& embeddedPage();

}  // namespace brindle
