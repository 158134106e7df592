#pragma once
// Dialogs for end-to-end tests: answers come from a JSON script file that the test writes, and every
// call is appended to "<script>.log" as one JSON line, so a test can both steer and observe them.
//
// Script: {"open": [answer...], "save": [answer...], "confirm": [true|false...]}
// An answer is a path, null (the user cancelled) or {"error": "text"} (the dialog failed). An empty
// queue answers "cancelled" (false for a confirmation).

#include "core/platform.hpp"

#include <filesystem>

namespace brindle::e2e {

class FileScriptedDialogs final : public Dialogs {
public:
    explicit FileScriptedDialogs(std::filesystem::path script) : script_(std::move(script)) {}
    void open(OpenDialogOptions options, std::function<void(DialogResult)> done) override;
    void save(SaveDialogOptions options, std::function<void(DialogResult)> done) override;
    void message(std::string text) override;
    void confirm(std::string text, std::function<void(bool)> done) override;

private:
    std::filesystem::path script_;
};

}  // namespace brindle::e2e
