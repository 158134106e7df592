// The application's real start-up, ending as soon as the page's first frame is painted.
#include "bench/startup_clock.hpp"
#include "shell/gtk/host.hpp"

#include <gio/gio.h>

int main() {
    brindle::HostOptions options;
    options.pageShown = [] {
        brindle::bench::printShownAt();
        g_application_quit(g_application_get_default());
    };
    return brindle::runHost(options);
}
