/*
 * Checks the page server against the real embedded bundle rather than made-up files, so the asset
 * names, title and style marker below must match the page that was built in. The tests cover path
 * resolution, the type and policy of served files, and the policy's text. The last one recomputes
 * the script's hash from the served body, which ties decompression to the hash stored at build
 * time.
 */
#include "shell/page_server.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace brindle {
namespace {

// Gives the quoted form a policy uses: the base64 of the raw 32-byte digest, not of its hex text.
// The encoded string belongs to the caller, so it is freed once copied into the result.
std::string sha256Source(const std::string& data) {
    gchar* hex = nullptr;
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(data.data()), static_cast<gssize>(data.size()));
    guint8 digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    hex = g_base64_encode(digest, length);
    std::string source = std::string("'sha256-") + hex + "'";
    g_free(hex);
    return source;
}

TEST(PageServer, ResolvesEveryRequestPathToAPageFile) {
    const PageServer server(embeddedPage());
    struct Case {
        std::string_view request;
        std::string_view file;
    };
    // Dot segments are not collapsed: "/assets/..%2fassets/..." decodes to a path that equals no
    // bundle path, so it gets the document even though it would normalise to a real script. A
    // decoded NUL stays in the string and takes part in the comparison, so "/index.html%00.js"
    // does not match by its first part.
    const Case cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/index", "/index.html"},
        {"/assets/index-B4t7-uyq.css", "/assets/index-B4t7-uyq.css"},
        {"/assets/index-B4t7-uyq.css/", "/assets/index-B4t7-uyq.css"},
        {"/assets/index-DkHmdLIT.js", "/assets/index-DkHmdLIT.js"},
        {"/assets/index%2DDkHmdLIT.js", "/assets/index-DkHmdLIT.js"},
        {"/tracker/week", "/index.html"},
        {"/../../etc/passwd", "/index.html"},
        {"/%2e%2e/%2e%2e/etc/passwd", "/index.html"},
        {"/assets/..%2fassets/index-DkHmdLIT.js", "/index.html"},
        {"/index.html%00.js", "/index.html"},
        {"/%zz%4", "/index.html"},
        {"/%", "/index.html"},
        {"//", "/index.html"},
    };
    for (const auto& c : cases) {
        const auto* file = server.lookup(c.request);
        // Stops the test here, since the next line dereferences the pointer.
        ASSERT_NE(file, nullptr) << c.request;
        EXPECT_EQ(file->path, c.file) << c.request;
    }
    // A very long name without a leading slash also falls back.
    EXPECT_EQ(server.lookup(std::string(100000, 'a'))->path, "/index.html");
}

TEST(PageServer, SendsContentTypesAndThePolicyOnlyWithHtml) {
    const PageServer server(embeddedPage());
    const auto document = server.serve("/");
    EXPECT_EQ(document.contentType, "text/html");
    EXPECT_NE(document.body.find("<div id=\"root\"></div>"), std::string::npos);
    EXPECT_NE(document.body.find("<title>Devov Edozede</title>"), std::string::npos);
    ASSERT_TRUE(document.contentSecurityPolicy.has_value());

    const auto script = server.serve("/assets/index-DkHmdLIT.js");
    EXPECT_EQ(script.contentType, "text/javascript");
    EXPECT_FALSE(script.contentSecurityPolicy.has_value());

    const auto style = server.serve("/assets/index-B4t7-uyq.css");
    EXPECT_EQ(style.contentType, "text/css");
    EXPECT_FALSE(style.contentSecurityPolicy.has_value());
    EXPECT_NE(style.body.find("--blue-500"), std::string::npos);
}

TEST(PageServer, PolicyListsTheBundleHashThenTheEmptyScriptElementHash) {
    const PageServer server(embeddedPage());
    const auto bundle = server.serve("/assets/index-DkHmdLIT.js").body;
    const auto policy = *server.serve("/index.html").contentSecurityPolicy;
    // The closing semicolon is part of the expected text, so an extra script source after the last
    // hash fails the test, as does a different order.
    const std::string expectedScripts = "script-src 'self' 'wasm-unsafe-eval' " + sha256Source(bundle) +
                                        " 'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=';";
    EXPECT_NE(policy.find(expectedScripts), std::string::npos) << policy;
    for (const auto* directive :
         {"default-src 'self' brindle:;", "style-src 'self' 'unsafe-inline';", "img-src 'self' data: blob:;",
          "font-src 'self' data:;", "connect-src 'self' https: http://localhost:3001;", "worker-src 'self' blob:;"}) {
        EXPECT_NE(policy.find(directive), std::string::npos) << directive;
    }
}

}  // namespace
}  // namespace brindle
