#include "shell/gtk/dialog_service.hpp"

#include "shell/identity.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

namespace brindle {
namespace {

const std::string productTitle(identity::productName);

// Extensions match in any letter case, as users name files: "json" -> "*.[jJ][sS][oO][nN]".
std::string patternFor(const std::string& extension) {
    std::string pattern = "*.";
    for (const char c : extension) {
        if (g_ascii_isalpha(c)) {
            pattern += {'[', g_ascii_tolower(c), g_ascii_toupper(c), ']'};
        } else {
            pattern += c;
        }
    }
    return pattern;
}

void addFilters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const auto& filter : filters) {
        GtkFileFilter* gtkFilter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtkFilter, filter.name.c_str());
        for (const auto& extension : filter.extensions) {
            gtk_file_filter_add_pattern(gtkFilter, patternFor(extension).c_str());
        }
        gtk_file_chooser_add_filter(chooser, gtkFilter);
    }
}

// The caller's continuation, owned by the dialog's "response" handler and released with it.
template <typename Answer>
struct Pending {
    std::function<void(Answer)> done;
};

template <typename Answer, typename Handler>
void onResponse(gpointer dialog, Handler handler, std::function<void(Answer)> done) {
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(handler), new Pending<Answer>{std::move(done)},
        [](gpointer data, GClosure*) { delete static_cast<Pending<Answer>*>(data); }, GConnectFlags{});
}

// Takes the continuation out, so that a second response cannot answer again.
template <typename Answer>
std::function<void(Answer)> takeDone(gpointer data) {
    return std::exchange(static_cast<Pending<Answer>*>(data)->done, nullptr);
}

void chooserAnswered(GtkNativeDialog* chooser, gint response, gpointer data) {
    const auto done = takeDone<DialogResult>(data);
    if (!done) return;
    DialogResult result = std::optional<std::string>{};
    if (response == GTK_RESPONSE_ACCEPT) {
        const std::unique_ptr<gchar, decltype(&g_free)> path(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser)),
                                                             &g_free);
        if (path) {
            result = std::optional<std::string>(path.get());
        } else {
            result = std::unexpected(std::string("the chosen file is not on a local disk"));
        }
    }
    g_object_unref(chooser);
    done(std::move(result));
}

void showChooser(GtkFileChooserNative* chooser, std::function<void(DialogResult)> done) {
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    onResponse<DialogResult>(chooser, chooserAnswered, std::move(done));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

GtkWidget* messageDialog(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons, const std::string& text) {
    GtkWidget* box = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            type, buttons, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), productTitle.c_str());
    return box;
}

void confirmationAnswered(GtkDialog* box, gint response, gpointer data) {
    const auto done = takeDone<bool>(data);
    if (!done) return;
    gtk_widget_destroy(GTK_WIDGET(box));
    done(response == GTK_RESPONSE_OK);
}

}  // namespace

void DialogService::open(OpenDialogOptions options, std::function<void(DialogResult)> done) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        options.title.value_or(productTitle).c_str(), mainWindow_(), GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), FALSE);
    addFilters(GTK_FILE_CHOOSER(chooser), options.filters);
    showChooser(chooser, std::move(done));
}

void DialogService::save(SaveDialogOptions options, std::function<void(DialogResult)> done) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        options.title.value_or(productTitle).c_str(), mainWindow_(), GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    if (options.proposedName) {
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), options.proposedName->c_str());
    }
    addFilters(GTK_FILE_CHOOSER(chooser), options.filters);
    showChooser(chooser, std::move(done));
}

void DialogService::message(std::string text) {
    GtkWidget* box = messageDialog(mainWindow_(), GTK_MESSAGE_INFO, GTK_BUTTONS_OK, text);
    g_signal_connect(box, "response",
                     G_CALLBACK(+[](GtkDialog* dialog, gint, gpointer) { gtk_widget_destroy(GTK_WIDGET(dialog)); }),
                     nullptr);
    gtk_widget_show(box);
}

void DialogService::confirm(std::string text, std::function<void(bool)> done) {
    GtkWidget* box = messageDialog(mainWindow_(), GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, text);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    onResponse<bool>(box, confirmationAnswered, std::move(done));
    gtk_widget_show(box);
}

}  // namespace brindle
