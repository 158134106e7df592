#pragma once
// Dialogs whose picked paths join the file scope for the rest of the run, before the answer is
// delivered, so the caller can read or write the file at once wherever it lies.

#include "core/platform.hpp"
#include "shell/path_scope.hpp"

#include <memory>

namespace brindle {

class ScopedDialogs final : public Dialogs {
public:
    ScopedDialogs(std::unique_ptr<Dialogs> shown, PathScope& scope) : shown_(std::move(shown)), scope_(scope) {}

    void open(OpenDialogOptions options, std::function<void(DialogResult)> done) override;
    void save(SaveDialogOptions options, std::function<void(DialogResult)> done) override;
    void message(std::string text) override { shown_->message(std::move(text)); }
    void confirm(std::string text, std::function<void(bool)> done) override {
        shown_->confirm(std::move(text), std::move(done));
    }

private:
    std::function<void(DialogResult)> granting(std::function<void(DialogResult)> done);

    std::unique_ptr<Dialogs> shown_;
    PathScope& scope_;
};

}  // namespace brindle
