/*
 * Resolves a request path to a compiled-in file and builds the response from it. serve calls
 * lookup, which decodes the path and tries several names through find, falling back to index.html.
 * The chosen file is decompressed anew on each request, and its own path, not the requested one,
 * decides the content type and whether a policy is attached. Nothing is cached or changed here, so
 * calls need no particular order.
 */
#include "shell/page_server.hpp"

#include <brotli/decode.h>

#include <stdexcept>

namespace brindle {
namespace {

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends only the filled part of each 64 KiB chunk: its size less what the decoder left in
// availableOut. Truncated data ends the loop with a needs-more-input result, and so throws like
// corrupt data.
std::string decompress(std::span<const unsigned char> compressed) {
    std::string out;
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    size_t availableIn = compressed.size();
    const uint8_t* nextIn = compressed.data();
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        uint8_t chunk[65536];
        size_t availableOut = sizeof chunk;
        uint8_t* nextOut = chunk;
        result = BrotliDecoderDecompressStream(state, &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
        out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - availableOut);
    }
    // Freed before the check, so the throw below does not leak the decoder.
    BrotliDecoderDestroyInstance(state);
    // The files were compressed by our own build; anything else is a broken build.
    if (result != BROTLI_DECODER_RESULT_SUCCESS) throw std::logic_error("corrupt embedded page file");
    return out;
}

std::string contentTypeOf(std::string_view path) {
    if (endsWith(path, ".html")) return "text/html";
    if (endsWith(path, ".js")) return "text/javascript";
    if (endsWith(path, ".css")) return "text/css";
    return "application/octet-stream";
}

}  // namespace

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must be present: in "%4" the percent sign is copied as it stands, while
        // "%2D" gives 2 * 16 + 13 = 45, a hyphen.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

const PageFile* PageServer::find(std::string_view path) const {
    for (const auto& file : bundle_.files) {
        // Bundle paths start with a slash and candidates do not. The size test comes first, so
        // front() never sees an empty path.
        if (file.path.size() == path.size() + 1 && file.path.front() == '/' && file.path.substr(1) == path) {
            return &file;
        }
    }
    return nullptr;
}

const PageFile* PageServer::lookup(std::string_view requestPath) const {
    // Done before decoding, so an encoded trailing slash stays.
    if (!requestPath.empty() && requestPath.back() == '/') requestPath.remove_suffix(1);
    std::string path = percentDecode(requestPath);
    if (path.empty()) {
        path = "index.html";
    } else if (path.front() == '/') {
        path.erase(0, 1);
    }
    // For "/index" the candidates are "index", "index.html" and "index/index.html"; the second
    // matches.
    for (const std::string& candidate : {path, path + ".html", path + "/index.html"}) {
        if (const auto* file = find(candidate)) return file;
    }
    return find("index.html");
}

std::string PageServer::contentSecurityPolicy(const PageFile& htmlFile) const {
    std::string scripts = "'self' 'wasm-unsafe-eval'";
    // Global hashes come before the file's own, each after a space.
    for (const auto hash : bundle_.globalScriptHashes) (scripts += ' ') += hash;
    for (const auto hash : htmlFile.inlineScriptHashes) (scripts += ' ') += hash;
    return std::string("default-src 'self' ") + std::string(pageScheme) + ":; script-src " + scripts +
           "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:; "
           "connect-src 'self' https: http://localhost:3001; worker-src 'self' blob:;";
}

PageResponse PageServer::serve(std::string_view requestPath) const {
    const PageFile* file = lookup(requestPath);
    if (file == nullptr) return {"", "text/plain", std::nullopt};
    PageResponse response{decompress(file->compressed), contentTypeOf(file->path), std::nullopt};
    if (endsWith(file->path, ".html")) response.contentSecurityPolicy = contentSecurityPolicy(*file);
    return response;
}

}  // namespace brindle
