#pragma once
// The outcome of the logo operations and of saving an invoice PDF, with the text the user sees.

#include <optional>
#include <string>
#include <utility>

namespace brindle {

struct OperationResult {
    bool success = false;
    std::optional<std::string> filePath;  // only after a PDF was saved
    std::optional<std::string> error;     // only on failure

    static OperationResult succeeded(std::optional<std::string> filePath = std::nullopt) {
        return {true, std::move(filePath), std::nullopt};
    }
    static OperationResult failed(std::string error) { return {false, std::nullopt, std::move(error)}; }
};

}  // namespace brindle
