// The application's real start-up, ending at the first frame painted with the week calendar's cells.
// usage: startup_app [--copy FILE --hold]   (--copy also writes a static copy of that first screen to FILE;
//        --hold keeps the window eight seconds longer, for a screenshot)
#include "bench/startup_probe.hpp"
#include "shell/gtk/host.hpp"

#include <gio/gio.h>

#include <cstdlib>
#include <string_view>

int main(int argc, char** argv) {
    const std::string copyPath = argc >= 3 && std::string_view(argv[1]) == "--copy" ? argv[2] : "";
    const bool hold = argc == 4 && std::string_view(argv[3]) == "--hold";
    brindle::HostOptions options;
    options.pageStartScript = brindle::bench::kStartScript;
    options.pageShownScript = copyPath.empty() ? brindle::bench::kShownScript : brindle::bench::kCopyScript;
    bool shown = false;
    options.pageShown = [&](const std::string& answer) {
        shown = brindle::bench::reportShown(answer, copyPath);
        g_timeout_add(
            hold ? 8000 : 0,
            [](gpointer) -> gboolean {
                g_application_quit(g_application_get_default());
                return G_SOURCE_REMOVE;
            },
            nullptr);
    };
    // A start that never shows the calendar must not hold the benchmark up.
    g_timeout_add_seconds(
        120,
        [](gpointer) -> gboolean {
            std::fprintf(stderr, "the first screen was not shown within 120 s\n");
            std::_Exit(1);
        },
        nullptr);
    const int status = brindle::runHost(options);
    return status != 0 ? status : shown ? 0 : 1;
}
