/*
 * Passes calls on to the wrapped dialogs, putting a step that grants the picked path in front of
 * the caller's callback.
 */
#include "shell/scoped_dialogs.hpp"

namespace brindle {

void ScopedDialogs::open(OpenDialogOptions options, std::function<void(DialogResult)> done) {
    shown_->open(std::move(options), granting(std::move(done)));
}

void ScopedDialogs::save(SaveDialogOptions options, std::function<void(DialogResult)> done) {
    shown_->save(std::move(options), granting(std::move(done)));
}

std::function<void(DialogResult)> ScopedDialogs::granting(std::function<void(DialogResult)> done) {
    // The callback holds `this`, so this object must outlive an open dialog.
    return [this, done = std::move(done)](DialogResult result) {
        // A failure or a cancel grants nothing.
        if (result && *result) scope_.allowPicked(**result);
        done(std::move(result));
    };
}

}  // namespace brindle
