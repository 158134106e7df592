// The reference: a bare WebKitGTK window of the same size showing a blank page.
#include "bench/startup_clock.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

void onLoad(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    webkit_web_view_call_async_javascript_function(
        view, "return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))", -1, nullptr,
        nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
            if (JSCValue* value =
                    webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr)) {
                g_object_unref(value);
            }
            brindle::bench::printShownAt();
            gtk_main_quit();
        },
        nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoad), nullptr);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><html><body></body></html>", nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
