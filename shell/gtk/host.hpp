#pragma once
// The native host: start-up in order, the main window with its web view serving the compiled-in page,
// the bridge between page and channel, the diagnostic log, and the exit status.

#include "core/platform.hpp"

#include <functional>
#include <memory>
#include <string>

namespace brindle {

struct HostOptions {
    // Lets WebDriver drive the window (the e2e test host only; the shipped program never sets it).
    bool automation = false;
    // Replaces the native dialogs (the e2e test host only).
    std::function<std::unique_ptr<Dialogs>()> scriptedDialogs;
    // The start-up benchmark only: `pageStartScript` runs at the start of every document in the page's
    // main world; once the page has loaded, the async function body `pageShownScript` runs there and
    // `pageShown` gets its result as text (empty when the script failed).
    std::string pageStartScript;
    std::string pageShownScript;
    std::function<void(const std::string& result)> pageShown;
};

// Runs the application until the user quits. Returns the process exit status: 0, or 101 when
// start-up fails (after a message on standard error).
int runHost(const HostOptions& options);

}  // namespace brindle
