#pragma once
// The native dialogs of GTK 3: open and save file choosers, message box and confirmation, all titled
// with the product name and attached to the main window. None of them blocks: each answer arrives from
// the main loop once the user has answered, and the message box answers nothing at all.

#include "core/platform.hpp"

#include <functional>

typedef struct _GtkWindow GtkWindow;

namespace brindle {

class DialogService final : public Dialogs {
public:
    // `mainWindow` is asked at each call: it is null until the window exists.
    explicit DialogService(std::function<GtkWindow*()> mainWindow) : mainWindow_(std::move(mainWindow)) {}

    void open(OpenDialogOptions options, std::function<void(DialogResult)> done) override;
    void save(SaveDialogOptions options, std::function<void(DialogResult)> done) override;
    void message(std::string text) override;
    void confirm(std::string text, std::function<void(bool)> done) override;

private:
    std::function<GtkWindow*()> mainWindow_;
};

}  // namespace brindle
