#pragma once
// Runs the command-line PDF tools (qpdf, poppler-utils) on PDFs written by tests.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace brindle::testing {

struct ToolResult {
    int status = -1;
    std::string output;  // standard output and standard error
};

inline ToolResult runTool(const std::string& command) {
    ToolResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, read);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string writeTempFile(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The first position at or after `from` of each of `texts` in turn, or npos for the first missing one.
inline std::string firstMissingInOrder(const std::string& haystack, const std::vector<std::string>& texts) {
    std::size_t from = 0;
    for (const auto& text : texts) {
        const auto found = haystack.find(text, from);
        if (found == std::string::npos) return text;
        from = found + text.size();
    }
    return {};
}

}  // namespace brindle::testing
