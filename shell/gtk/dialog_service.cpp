/*
 * Shows GTK file choosers and message boxes and passes each answer to the caller's continuation
 * from the dialog's "response" signal. The continuation waits in a heap record owned by that
 * signal connection; a handler takes it out, releases the dialog and only then calls it. Saving
 * takes the longest way: the chosen path gets its extension, and if that file exists a second
 * dialog asks about replacing it, which ends in an answer or in the same chooser shown again.
 */
#include "shell/gtk/dialog_service.hpp"

#include "shell/gtk/chooser_paths.hpp"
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
        // Only ASCII letters have two forms here; a digit is copied as it is, so "mp3" gives
        // "*.[mM][pP]3".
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
        // The new filter's floating reference is taken over by the chooser, so nothing is released
        // here. Filters go in by the order of the vector, which lets the position found by
        // selectedFilter index that vector again.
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

// A save chooser's state across its showings: it is shown again when the user keeps an existing file.
struct PendingSave {
    std::function<void(DialogResult)> done;
    std::vector<FileFilter> filters;
};

template <typename Data, typename Handler>
void onResponse(gpointer dialog, Handler handler, Data* data) {
    // GLib runs the deleter when it drops the connection's closure. `data` must therefore come
    // from new and must not be deleted by a handler.
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(handler), data,
        [](gpointer owned, GClosure*) { delete static_cast<Data*>(owned); }, GConnectFlags{});
}

// Takes the continuation out, so that a second response cannot answer again.
template <typename Data>
auto takeDone(gpointer data) {
    // Exchanging with nullptr leaves a function that is surely empty, which a plain move does not
    // promise; the `if (!done)` checks depend on it.
    return std::exchange(static_cast<Data*>(data)->done, nullptr);
}

using GlibText = std::unique_ptr<gchar, decltype(&g_free)>;

// What the user picked: a path, nothing when cancelled, or why there is no path.
DialogResult chosenPath(GtkNativeDialog* chooser, gint response) {
    // Cancelling and closing the chooser both end here, as a success that holds no path rather
    // than as an error.
    if (response != GTK_RESPONSE_ACCEPT) return std::optional<std::string>{};
    // GTK returns a copy to be freed by the caller, or null when the choice has no local path.
    const GlibText path(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser)), &g_free);
    if (!path) return std::unexpected(std::string("the chosen file is not on a local disk"));
    return std::optional<std::string>(path.get());
}

// Releasing the chooser releases the continuation's owner too, so the continuation is taken first.
void answer(GtkNativeDialog* chooser, std::function<void(DialogResult)> done, DialogResult result) {
    // An empty continuation means the answer was already given. Returning before the unref keeps
    // the chooser's one reference from being dropped twice.
    if (!done) return;
    g_object_unref(chooser);
    done(std::move(result));
}

// The list nodes belong to the caller but the filters in them to the chooser, so only the list is
// freed. With no filter selected the index is -1 and the result is empty, which savedPath reads as
// the first filter.
std::optional<std::size_t> selectedFilter(GtkFileChooser* chooser) {
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    const gint index = g_slist_index(filters, gtk_file_chooser_get_filter(chooser));
    g_slist_free(filters);
    if (index < 0) return std::nullopt;
    return static_cast<std::size_t>(index);
}

// The caller owns the returned chooser through one reference, which answer() gives up once the
// user is done with it.
GtkFileChooserNative* newChooser(GtkWindow* parent, GtkFileChooserAction action,
                                 const std::optional<std::string>& title, const std::vector<FileFilter>& filters,
                                 const std::optional<std::string>& rememberedPath) {
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(title.value_or(productTitle).c_str(), parent, action, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    addFilters(GTK_FILE_CHOOSER(chooser), filters);
    // Null when no Documents folder is configured; the string belongs to GLib and is not freed.
    const gchar* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    const std::string folder =
        startFolder(rememberedPath, documents ? std::optional<std::string>(documents) : std::nullopt, g_get_home_dir());
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder.c_str());
    return chooser;
}

GtkWidget* messageDialog(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons, const std::string& text) {
    // The text goes in as an argument to "%s", so a percent sign in it is shown and not read as a
    // format.
    GtkWidget* box = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            type, buttons, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), productTitle.c_str());
    return box;
}

// Serves both confirm() and askToReplace(). Anything but OK counts as no, including the delete
// event GTK sends when the box is closed. The box is destroyed before the continuation runs, so a
// declined replacement brings the chooser back with the question already gone.
void confirmationAnswered(GtkDialog* box, gint response, gpointer data) {
    const auto done = takeDone<Pending<bool>>(data);
    if (!done) return;
    gtk_widget_destroy(GTK_WIDGET(box));
    done(response == GTK_RESPONSE_OK);
}

// The desktop's own question, asked for the name the file is written under: the chooser's would ask
// for the name as typed, before the extension is added.
void askToReplace(GtkWindow* parent, const std::string& path, std::function<void(bool)> done) {
    // The labels need UTF-8, which file names need not be, hence the display forms. For
    // "/home/ana/Backups/a.json" the name is "a.json" and the folder name "Backups".
    const GlibText name(g_filename_display_basename(path.c_str()), &g_free);
    const GlibText folder(g_path_get_dirname(path.c_str()), &g_free);
    const GlibText folderName(g_filename_display_basename(folder.get()), &g_free);
    GtkWidget* box =
        messageDialog(parent, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                      std::string("A file named “") + name.get() + "” already exists. Do you want to replace it?");
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(box), "The file already exists in “%s”. Replacing it will overwrite its contents.",
        folderName.get());
    gtk_dialog_add_button(GTK_DIALOG(box), "_Cancel", GTK_RESPONSE_CANCEL);
    GtkWidget* replace = gtk_dialog_add_button(GTK_DIALOG(box), "_Replace", GTK_RESPONSE_OK);
    gtk_style_context_add_class(gtk_widget_get_style_context(replace), GTK_STYLE_CLASS_DESTRUCTIVE_ACTION);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    onResponse(box, confirmationAnswered, new Pending<bool>{std::move(done)});
    gtk_widget_show(box);
}

// Both arguments are worked out before answer() starts, so the path is read while the chooser
// still exists.
void openAnswered(GtkNativeDialog* chooser, gint response, gpointer data) {
    answer(chooser, takeDone<Pending<DialogResult>>(data), chosenPath(chooser, response));
}

void saveAnswered(GtkNativeDialog* chooser, gint response, gpointer data) {
    // Borrowed from the signal connection, which deletes it along with the chooser.
    auto* pending = static_cast<PendingSave*>(data);
    DialogResult chosen = chosenPath(chooser, response);
    // An error and a cancelled choice are both passed on as they are; past this line there is a
    // path.
    if (!chosen || !*chosen) return answer(chooser, takeDone<PendingSave>(data), std::move(chosen));
    // Kept apart from `path` so that a declined replacement puts back "mybackup" and not
    // "mybackup.json".
    const std::string typed = **chosen;
    std::string path = savedPath(typed, pending->filters, selectedFilter(GTK_FILE_CHOOSER(chooser)));
    // Tests the name with its extension added: typing "mybackup" asks about "mybackup.json", while
    // an existing "mybackup" raises no question. A folder of that name counts as existing too.
    if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
        return answer(chooser, takeDone<PendingSave>(data), std::optional<std::string>(std::move(path)));
    }
    // The chooser has hidden itself by now but keeps its reference until answer() runs, so the
    // captured `chooser` and `pending` stay valid while the question is open.
    askToReplace(gtk_native_dialog_get_transient_for(chooser), path, [chooser, pending, typed, path](bool replace) {
        if (replace) return answer(chooser, std::exchange(pending->done, nullptr), std::optional<std::string>(path));
        // Back to the chooser as the user left it, to pick another name or folder.
        const GlibText folder(g_path_get_dirname(typed.c_str()), &g_free);
        // The name field takes UTF-8, whereas the folder above is passed in the file system's own
        // encoding.
        const GlibText name(g_filename_display_basename(typed.c_str()), &g_free);
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder.get());
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name.get());
        gtk_native_dialog_show(chooser);
    });
}

}  // namespace

void DialogService::open(OpenDialogOptions options, std::function<void(DialogResult)> done) {
    GtkFileChooserNative* chooser =
        newChooser(mainWindow_(), GTK_FILE_CHOOSER_ACTION_OPEN, options.title, options.filters, options.rememberedPath);
    // chosenPath reads a single file name, so only one may be picked.
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), FALSE);
    onResponse(chooser, openAnswered, new Pending<DialogResult>{std::move(done)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void DialogService::save(SaveDialogOptions options, std::function<void(DialogResult)> done) {
    GtkFileChooserNative* chooser =
        newChooser(mainWindow_(), GTK_FILE_CHOOSER_ACTION_SAVE, options.title, options.filters, options.rememberedPath);
    if (options.proposedName) {
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), options.proposedName->c_str());
    }
    // The filters are moved only now because newChooser had to read them first; saveAnswered needs
    // them again to find the extension.
    onResponse(chooser, saveAnswered, new PendingSave{std::move(done), std::move(options.filters)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void DialogService::message(std::string text) {
    GtkWidget* box = messageDialog(mainWindow_(), GTK_MESSAGE_INFO, GTK_BUTTONS_OK, text);
    // The unary plus turns the lambda into a plain function pointer, which G_CALLBACK can cast.
    // With no continuation to keep, the handler has only the box to destroy.
    g_signal_connect(box, "response",
                     G_CALLBACK(+[](GtkDialog* dialog, gint, gpointer) { gtk_widget_destroy(GTK_WIDGET(dialog)); }),
                     nullptr);
    gtk_widget_show(box);
}

void DialogService::confirm(std::string text, std::function<void(bool)> done) {
    GtkWidget* box = messageDialog(mainWindow_(), GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, text);
    // Enter answers OK unless another button has the focus.
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    onResponse(box, confirmationAnswered, new Pending<bool>{std::move(done)});
    gtk_widget_show(box);
}

}  // namespace brindle
