// The reference: a bare WebKitGTK window of the same size showing a static copy of the application's first
// screen (markup and styles only), watched by the same scripts as the application.
// usage: startup_bare COPY.html [--hold]   (--hold keeps the window eight seconds longer, for a screenshot)
#include "bench/startup_probe.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

namespace {

// Kept at namespace scope because GTK and WebKit take plain function pointers, so the callbacks
// below can capture nothing; main reads it after the loop ends.
bool shown = false;
bool hold = false;

// WebKit emits this signal at several stages of one load; only the last runs the script, so it is
// not started more than once per load.
void onLoad(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    // The script runs as the body of an async function, so a promise it returns is awaited before
    // the callback. Length -1 means the text must be null-terminated.
    webkit_web_view_call_async_javascript_function(
        view, brindle::bench::kShownScript.data(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
            std::string answer;
            // A script that fails gives null here; the answer then stays empty and is still
            // reported, and the loop still ends.
            if (JSCValue* value =
                    webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr)) {
                gchar* text = jsc_value_to_string(value);
                answer = text;
                g_free(text);
                g_object_unref(value);
            }
            shown = brindle::bench::reportShown(answer, "");
            g_timeout_add(
                hold ? 8000 : 0,
                [](gpointer) -> gboolean {
                    gtk_main_quit();
                    return G_SOURCE_REMOVE;
                },
                nullptr);
        },
        nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_bare COPY.html [--hold]\n");
        return 2;
    }
    hold = argc == 3 && std::string_view(argv[2]) == "--hold";
    std::ifstream file(argv[1]);
    // A missing file and an empty one both yield an empty string, so one check covers both.
    const std::string copy{std::istreambuf_iterator<char>(file), {}};
    if (copy.empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Added before the load begins, since a script set for document start cannot run in a page
    // already past it.
    WebKitUserScript* watch =
        webkit_user_script_new(brindle::bench::kStartScript.data(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, watch);
    webkit_user_script_unref(watch);
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    g_object_unref(content);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoad), nullptr);
    // Ends the process even if the script never answers; _Exit skips the normal cleanup.
    g_timeout_add_seconds(
        120,
        [](gpointer) -> gboolean {
            std::fprintf(stderr, "the static copy was not shown within 120 s\n");
            std::_Exit(1);
        },
        nullptr);
    // Only starts the load; its signals arrive once gtk_main runs.
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), copy.c_str(), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return shown ? 0 : 1;
}
