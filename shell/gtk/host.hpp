#pragma once
// The native host: start-up in order, the main window with its web view serving the compiled-in page,
// the bridge between page and channel, the diagnostic log, and the exit status.

#include "core/platform.hpp"

#include <functional>
#include <memory>

namespace brindle {

struct HostOptions {
    // Lets WebDriver drive the window (the e2e test host only; the shipped program never sets it).
    bool automation = false;
    // Replaces the native dialogs (the e2e test host only).
    std::function<std::unique_ptr<Dialogs>()> scriptedDialogs;
    // Called once the page has loaded and painted its first frame (the start-up benchmark only).
    std::function<void()> pageShown;
};

// Runs the application until the user quits. Returns the process exit status: 0, or 101 when
// start-up fails (after a message on standard error).
int runHost(const HostOptions& options);

}  // namespace brindle
