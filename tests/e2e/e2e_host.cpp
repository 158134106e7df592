// The end-to-end test host: the application with WebDriver automation allowed and scripted dialogs.
// WebKitWebDriver starts it with the arguments a test asks for: "--dialog-script=PATH".
#include "shell/gtk/host.hpp"
#include "tests/e2e/file_scripted_dialogs.hpp"

#include <string_view>

int main(int argc, char** argv) {
    brindle::HostOptions options;
    options.automation = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--dialog-script=")) {
            const std::string script(argument.substr(std::string_view("--dialog-script=").size()));
            options.scriptedDialogs = [script] { return std::make_unique<brindle::e2e::FileScriptedDialogs>(script); };
        }
    }
    return brindle::runHost(options);
}
