#pragma once
// Answers the web view's requests for page files under the app's own scheme.

#include "shell/page_files.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace brindle {

// The fixed origin of the page.
inline constexpr std::string_view pageScheme = "brindle";
inline constexpr std::string_view pageHost = "localhost";
inline constexpr std::string_view pageOrigin = "brindle://localhost";

struct PageResponse {
    std::string body;
    std::string contentType;
    std::optional<std::string> contentSecurityPolicy;  // HTML files only
};

class PageServer {
public:
    explicit PageServer(const PageBundle& bundle) : bundle_(bundle) {}

    // Any path answers: a path that names no page file gets the document.
    [[nodiscard]] PageResponse serve(std::string_view requestPath) const;

    // The file a request path resolves to; null only when the bundle has no document.
    [[nodiscard]] const PageFile* lookup(std::string_view requestPath) const;

    [[nodiscard]] std::string contentSecurityPolicy(const PageFile& htmlFile) const;

private:
    [[nodiscard]] const PageFile* find(std::string_view path) const;
    const PageBundle& bundle_;
};

// "%2e%2e" -> "..", invalid escapes kept as they stand.
std::string percentDecode(std::string_view text);

}  // namespace brindle
