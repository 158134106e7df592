#include "shell/gtk/host.hpp"

#include "shell/channel.hpp"
#include "shell/compose.hpp"
#include "shell/data_folder_lock.hpp"
#include "shell/diagnostic_log.hpp"
#include "shell/gtk/dialog_service.hpp"
#include "shell/gtk/glib_platform.hpp"
#include "shell/gtk/host_resources.hpp"
#include "shell/identity.hpp"
#include "shell/page_console.hpp"
#include "shell/page_server.hpp"
#include "shell/permissions.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <malloc.h>
#include <pthread.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace brindle {
namespace {

constexpr const char* bridgeWorld = "brindle-bridge";
constexpr int startupFailure = 101;

// What start-up prepares before the window opens.
struct AppContext {
    PageServer pages{embeddedPage()};
    PermissionSet permissions = mainCapability();
    std::string startUrl = std::string(pageOrigin) + "/index.html";
    GdkPixbuf* icon = nullptr;
};

// Builds the context on a thread of its own with an 8 MiB stack and waits for it.
std::expected<std::unique_ptr<AppContext>, std::string> buildContext() {
    struct Job {
        std::unique_ptr<AppContext> context;
        bool panicked = false;
    } job;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
    pthread_t thread;
    const int error = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
            auto* work = static_cast<Job*>(data);
            try {
                auto context = std::make_unique<AppContext>();
                context->icon = gdk_pixbuf_new_from_data(windowIconRgba().data(), GDK_COLORSPACE_RGB, TRUE, 8, 32, 32,
                                                         32 * 4, nullptr, nullptr);
                work->context = std::move(context);
            } catch (...) {
                work->panicked = true;
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    if (error != 0)
        return std::unexpected(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
    pthread_join(thread, nullptr);
    if (job.panicked || !job.context) {
        return std::unexpected(std::string("the generated application context panicked during its creation"));
    }
    return std::move(job.context);
}

// Native -> page: the channel's events are dispatched inside the bridge's world, which the page hears as
// DOM events carrying the event's JSON text.
void postEvent(WebKitWebView* view, const std::string& event) {
    const std::string script =
        "document.dispatchEvent(new CustomEvent('brindle:event', {detail: " + Json(event).dump() + "}));";
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, bridgeWorld, nullptr, nullptr, nullptr, nullptr);
}

struct Host {
    explicit Host(const HostOptions& hostOptions) : options(hostOptions) {}
    const HostOptions& options;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<DiagnosticLog> log;
    SystemClock clock;
    MainLoopTimer timer;
    std::unique_ptr<ThreadBackground> background;
    MethodTable methods;               // filled by compose()
    std::unique_ptr<Channel> channel;  // also the events' way to the page
    std::unique_ptr<PageConsole> console;
    std::filesystem::path dataFolder;
    std::unique_ptr<DataFolderLock> folderLock;  // outlives the store
    std::unique_ptr<KeyValueStore> storeFile;    // opened before the window, handed to compose()
    std::unique_ptr<Application> app;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
};

// How long quitting waits for file work still running.
constexpr std::chrono::seconds kWorkGracePeriod{10};

// GLib allows one log writer per process, so it reaches the log through this pointer.
DiagnosticLog* activeLog = nullptr;

void logRecord(std::string_view source, LogLevel level, std::string_view message) {
    if (activeLog != nullptr) activeLog->write(source, level, message);
}

// ---- page files -------------------------------------------------------------------------------

void servePageFile(WebKitURISchemeRequest* request, gpointer data) {
    auto& host = *static_cast<Host*>(data);
    const gchar* uri = webkit_uri_scheme_request_get_uri(request);
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
    const bool ourHost = parsed != nullptr && g_strcmp0(g_uri_get_host(parsed), pageHost.data()) == 0;
    const std::string path = parsed != nullptr ? g_uri_get_path(parsed) : "";
    if (parsed != nullptr) g_uri_unref(parsed);
    if (!ourHost) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const PageResponse page = host.context->pages.serve(path);
    GBytes* bytes = g_bytes_new(page.body.data(), page.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(page.body.size()));
    webkit_uri_scheme_response_set_content_type(response, page.contentType.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", page.contentType.c_str());
    if (page.contentSecurityPolicy) {
        soup_message_headers_append(headers, "Content-Security-Policy", page.contentSecurityPolicy->c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// The web view never leaves the app's own origin.
gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string prefix = std::string(pageOrigin) + "/";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri != nullptr &&
        std::string_view(uri).starts_with(prefix)) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

// ---- the channel ------------------------------------------------------------------------------

gboolean receiveCall(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto& host = *static_cast<Host*>(data);
    std::string message;
    if (jsc_value_is_string(value)) {
        gchar* text = jsc_value_to_string(value);
        message = text;
        g_free(text);
    }
    webkit_script_message_reply_ref(reply);
    JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
    host.channel->receive(message, [reply, js](std::string answer) {
        JSCValue* result = jsc_value_new_string(js, answer.c_str());  // JSON text holds no raw NUL
        webkit_script_message_reply_return_value(reply, result);
        g_object_unref(result);
        webkit_script_message_reply_unref(reply);
        g_object_unref(js);
    });
    return TRUE;
}

// ---- the window -------------------------------------------------------------------------------

void addAction(GActionMap* map, const char* name, GCallback callback, gpointer data) {
    GSimpleAction* action = g_simple_action_new(name, nullptr);
    g_signal_connect(action, "activate", callback, data);
    g_action_map_add_action(map, G_ACTION(action));
    g_object_unref(action);
}

GMenuItem* menuItem(const char* label, const char* action, const char* accel) {
    GMenuItem* item = g_menu_item_new(label, action);
    if (accel != nullptr) g_menu_item_set_attribute(item, "accel", "s", accel);
    return item;
}

void appendItems(GMenu* menu, std::initializer_list<GMenuItem*> items) {
    for (GMenuItem* item : items) {
        g_menu_append_item(menu, item);
        g_object_unref(item);
    }
}

GMenu* section(std::initializer_list<GMenuItem*> items) {
    GMenu* menu = g_menu_new();
    appendItems(menu, items);
    return menu;
}

void appendSubmenu(GMenu* bar, const char* label, std::initializer_list<GMenu*> sections) {
    GMenu* submenu = g_menu_new();
    for (GMenu* part : sections) {
        g_menu_append_section(submenu, nullptr, G_MENU_MODEL(part));
        g_object_unref(part);
    }
    g_menu_append_submenu(bar, label, G_MENU_MODEL(submenu));
    g_object_unref(submenu);
}

// The menu runs an export in the core itself rather than through the page: the core holds every record
// and tells the outcome in a message box, so the export works whatever the page shows or is busy with.
void exportFromMenu(Host& host, CsvExportKind kind) {
    if (host.app) host.app->exports->run(kind, [](const CsvExportOutcome&) {});
}

// The platform's standard menu. Edit items act on the web view; their keys reach it directly.
void installMenu(GtkApplication* application, Host& host) {
    auto* appActions = G_ACTION_MAP(application);
    addAction(appActions, "about", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                  auto& h = *static_cast<Host*>(data);
                  gtk_show_about_dialog(GTK_WINDOW(h.window), "program-name", identity::productName.data(), "version",
                                        identity::version.data(), "logo", h.context->icon, "title",
                                        identity::productName.data(), nullptr);
              }),
              &host);
    addAction(appActions, "quit",
              G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) { g_application_quit(G_APPLICATION(data)); }),
              application);

    auto* windowActions = G_ACTION_MAP(host.window);
    addAction(windowActions, "close", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                  gtk_window_close(GTK_WINDOW(static_cast<Host*>(data)->window));
              }),
              &host);
    addAction(windowActions, "minimize", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                  gtk_window_iconify(GTK_WINDOW(static_cast<Host*>(data)->window));
              }),
              &host);
    addAction(windowActions, "maximize", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                  auto* window = GTK_WINDOW(static_cast<Host*>(data)->window);
                  if (gtk_window_is_maximized(window))
                      gtk_window_unmaximize(window);
                  else
                      gtk_window_maximize(window);
              }),
              &host);
    addAction(windowActions, "fullscreen", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                  auto* window = static_cast<Host*>(data)->window;
                  const auto state = gdk_window_get_state(gtk_widget_get_window(window));
                  if (state & GDK_WINDOW_STATE_FULLSCREEN)
                      gtk_window_unfullscreen(GTK_WINDOW(window));
                  else
                      gtk_window_fullscreen(GTK_WINDOW(window));
              }),
              &host);
    addAction(windowActions, "export-time-entries", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                  exportFromMenu(*static_cast<Host*>(data), CsvExportKind::TimeEntries);
              }),
              &host);
    addAction(windowActions, "export-invoices", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                  exportFromMenu(*static_cast<Host*>(data), CsvExportKind::Invoices);
              }),
              &host);
    static constexpr std::pair<const char*, const char*> editing[] = {
        {"undo", WEBKIT_EDITING_COMMAND_UNDO},   {"redo", WEBKIT_EDITING_COMMAND_REDO},
        {"cut", WEBKIT_EDITING_COMMAND_CUT},     {"copy", WEBKIT_EDITING_COMMAND_COPY},
        {"paste", WEBKIT_EDITING_COMMAND_PASTE}, {"select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL},
    };
    for (const auto& [name, command] : editing) {
        GSimpleAction* action = g_simple_action_new(name, nullptr);
        g_object_set_data(G_OBJECT(action), "editing-command", const_cast<char*>(command));
        g_signal_connect(action, "activate", G_CALLBACK(+[](GSimpleAction* self, GVariant*, gpointer target) {
                             const auto* editingCommand =
                                 static_cast<const char*>(g_object_get_data(G_OBJECT(self), "editing-command"));
                             webkit_web_view_execute_editing_command(static_cast<Host*>(target)->view, editingCommand);
                         }),
                         &host);
        g_action_map_add_action(windowActions, G_ACTION(action));
        g_object_unref(action);
    }

    const char* quitKeys[] = {"<Primary>q", nullptr};
    const char* closeKeys[] = {"<Primary>w", nullptr};
    const char* fullscreenKeys[] = {"F11", nullptr};
    const char* minimizeKeys[] = {"<Primary>m", nullptr};
    gtk_application_set_accels_for_action(application, "app.quit", quitKeys);
    gtk_application_set_accels_for_action(application, "win.close", closeKeys);
    gtk_application_set_accels_for_action(application, "win.fullscreen", fullscreenKeys);
    gtk_application_set_accels_for_action(application, "win.minimize", minimizeKeys);

    GMenu* bar = g_menu_new();
    appendSubmenu(bar, identity::productName.data(),
                  {section({menuItem("About "
                                     "Brindle Zevuvid Udevova",
                                     "app.about", nullptr)}),
                   section({menuItem("Quit", "app.quit", "<Primary>q")})});
    appendSubmenu(bar, "_File",
                  {section({menuItem("Export Time Entries…", "win.export-time-entries", nullptr),
                            menuItem("Export Invoices…", "win.export-invoices", nullptr)}),
                   section({menuItem("Close Window", "win.close", "<Primary>w")})});
    appendSubmenu(
        bar, "_Edit",
        {section({menuItem("Undo", "win.undo", "<Primary>z"), menuItem("Redo", "win.redo", "<Primary><Shift>z")}),
         section({menuItem("Cut", "win.cut", "<Primary>x"), menuItem("Copy", "win.copy", "<Primary>c"),
                  menuItem("Paste", "win.paste", "<Primary>v"),
                  menuItem("Select All", "win.select-all", "<Primary>a")})});
    appendSubmenu(bar, "_View", {section({menuItem("Toggle Full Screen", "win.fullscreen", "F11")})});
    appendSubmenu(
        bar, "_Window",
        {section({menuItem("Minimize", "win.minimize", "<Primary>m"), menuItem("Maximize", "win.maximize", nullptr)}),
         section({menuItem("Close Window", "win.close", "<Primary>w")})});
    appendSubmenu(bar, "_Help", {});
    gtk_application_set_menubar(application, G_MENU_MODEL(bar));
    g_object_unref(bar);
}

WebKitWebView* createWebView(Host& host) {
    const auto webData = std::filesystem::path(g_get_user_data_dir()) / identity::identifier / "webview";
    const auto webCache = std::filesystem::path(g_get_user_cache_dir()) / identity::identifier / "webview";
    WebKitWebsiteDataManager* dataManager = webkit_website_data_manager_new(
        "base-data-directory", webData.c_str(), "base-cache-directory", webCache.c_str(), nullptr);
    WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(dataManager);
    g_object_unref(dataManager);
    webkit_web_context_register_uri_scheme(web, pageScheme.data(), servePageFile, &host, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
    webkit_security_manager_register_uri_scheme_as_secure(security, pageScheme.data());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, pageScheme.data());

    if (host.options.automation) {
        webkit_web_context_set_automation_allowed(web, TRUE);
        g_signal_connect(web, "automation-started",
                         G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
                             WebKitApplicationInfo* info = webkit_application_info_new();
                             webkit_application_info_set_name(info, identity::productName.data());
                             webkit_automation_session_set_application_info(session, info);
                             webkit_application_info_unref(info);
                             g_signal_connect(session, "create-web-view",
                                              G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) {
                                                  return static_cast<Host*>(self)->view;
                                              }),
                                              data);
                         }),
                         &host);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "brindle", bridgeWorld);
    g_signal_connect(content, "script-message-with-reply-received::brindle", G_CALLBACK(receiveCall), &host);
    const std::string originPattern = std::string(pageOrigin) + "/*";
    const gchar* allow[] = {originPattern.c_str(), nullptr};
    WebKitUserScript* bridge =
        webkit_user_script_new_for_world(bridgeScript().data(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, bridgeWorld, allow, nullptr);
    webkit_user_content_manager_add_script(content, bridge);
    webkit_user_script_unref(bridge);
    if (!host.options.pageStartScript.empty()) {
        WebKitUserScript* watch =
            webkit_user_script_new(host.options.pageStartScript.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, watch);
        webkit_user_script_unref(watch);
    }

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // Keys, wheel and scroll bar move the view at once, as the desktop's own lists do. The web view's
    // animated scrolling ends short of where it was sent when the page replaces rows under it, so the End
    // key of a long windowed list could stop rows away from the end.
    webkit_settings_set_enable_smooth_scrolling(settings, FALSE);

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content,
                                              "settings", settings, "is-controlled-by-automation",
                                              host.options.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    g_object_unref(web);
    g_signal_connect(view, "decide-policy", G_CALLBACK(decidePolicy), &host);
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                         gtk_widget_destroy(static_cast<Host*>(data)->window);
                     }),
                     &host);
    return view;
}

// Once the page has loaded, the benchmark's own script says when and what was shown.
void reportPageShown(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(reportPageShown), data);
    auto& host = *static_cast<Host*>(data);
    webkit_web_view_call_async_javascript_function(
        view, host.options.pageShownScript.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer target) {
            std::string text;
            if (JSCValue* value =
                    webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr)) {
                gchar* string = jsc_value_to_string(value);
                text = string;
                g_free(string);
                g_object_unref(value);
            }
            static_cast<Host*>(target)->options.pageShown(text);
        },
        data);
}

void openMainWindow(GtkApplication* application, Host& host) {
    host.window = gtk_application_window_new(application);
    gtk_widget_set_name(host.window, "main");
    gtk_window_set_default_icon(host.context->icon);
    gtk_window_set_icon(GTK_WINDOW(host.window), host.context->icon);
    gtk_window_set_title(GTK_WINDOW(host.window), identity::productName.data());
    gtk_window_set_default_size(GTK_WINDOW(host.window), 1200, 800);
    gtk_window_set_position(GTK_WINDOW(host.window), GTK_WIN_POS_CENTER);
    GdkGeometry limits{};
    limits.min_width = 800;
    limits.min_height = 600;
    gtk_window_set_geometry_hints(GTK_WINDOW(host.window), nullptr, &limits, GDK_HINT_MIN_SIZE);

    host.view = createWebView(host);
    host.channel->attachPage([view = host.view](const std::string& event) { postEvent(view, event); });
    gtk_container_add(GTK_CONTAINER(host.window), GTK_WIDGET(host.view));
    installMenu(application, host);

    g_signal_connect(host.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer h) {
                         auto& self = *static_cast<Host*>(h);
                         self.channel->attachPage({});
                         self.view = nullptr;
                     }),
                     &host);

    if (host.options.pageShown) g_signal_connect(host.view, "load-changed", G_CALLBACK(reportPageShown), &host);
    // The web process starts loading the page while the services are set up; the page's first calls
    // arrive on this thread only after compose() has registered their methods.
    webkit_web_view_load_uri(host.view, host.context->startUrl.c_str());
    gtk_widget_show_all(host.window);
    gtk_window_present(GTK_WINDOW(host.window));

    auto dialogs = host.options.scriptedDialogs
                       ? host.options.scriptedDialogs()
                       : std::make_unique<DialogService>([&host] { return GTK_WINDOW(host.window); });
    host.app = compose(
        HostServices{
            .clock = host.clock,
            .timer = host.timer,
            .background = *host.background,
            .console = *host.console,
            .events = *host.channel,
            .methods = host.methods,
            .dataFolder = host.dataFolder,
            .dialogs = std::move(dialogs),
            .desktop = std::make_unique<GioDesktop>(),
        },
        std::move(host.storeFile));
    logRecord("brindle::host", LogLevel::Info, "main window opened");
}

// The first activation opens the main window. Each later one comes from the program being started again
// in this session, which then ends: the window the user wants is this one, brought to the front.
void activate(GtkApplication* application, gpointer data) {
    auto& host = *static_cast<Host*>(data);
    if (host.window == nullptr) return openMainWindow(application, host);
    GtkWindow* shown = gtk_application_get_active_window(application);
    if (shown == nullptr) return;  // closed: the program is ending
    gtk_window_present(shown);
    logRecord("brindle::host", LogLevel::Info, "started again: main window brought to the front");
}

// GLib's own records (GTK, WebKit, ours) go to the diagnostic log. Their debug and informational records
// (hundreds in a first run, most from the settings backend) only when G_MESSAGES_DEBUG asks for their
// domain, as GLib's own writer does; warnings and errors always.
GLogWriterOutput writeGLibRecord(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    const char* domain = "glib";
    std::string_view message;
    for (gsize i = 0; i < count; ++i) {
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].length < 0)
            domain = static_cast<const char*>(fields[i].value);
        if (std::strcmp(fields[i].key, "MESSAGE") == 0 && fields[i].length < 0)
            message = static_cast<const char*>(fields[i].value);
    }
    if (g_log_writer_default_would_drop(level, domain)) return G_LOG_WRITER_HANDLED;
    LogLevel mapped = LogLevel::Debug;
    if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL))
        mapped = LogLevel::Error;
    else if (level & G_LOG_LEVEL_WARNING)
        mapped = LogLevel::Warn;
    else if (level & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO))
        mapped = LogLevel::Info;
    logRecord(domain, mapped, message);
    return G_LOG_WRITER_HANDLED;
}

std::string displayFailure() {
    const char* display = g_getenv("WAYLAND_DISPLAY") ? g_getenv("WAYLAND_DISPLAY") : g_getenv("DISPLAY");
    return display ? "cannot open the display " + std::string(display) : "cannot open a display: DISPLAY is not set";
}

// Someone who started the application from a menu sees no standard error: with a display, the reason is
// also shown in a message box before the process ends. Without one GTK cannot start, and standard error
// is all there is.
int failStartup(GtkApplication* application, const std::string& reason) {
    std::cerr << "error while running the application: " << reason << std::endl;
    logRecord("brindle::host", LogLevel::Error, reason);
    if (gtk_init_check(nullptr, nullptr)) {
        const std::string title = std::string(identity::productName) + " could not start";
        GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s",
                                                title.c_str());
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", reason.c_str());
        gtk_window_set_title(GTK_WINDOW(box), identity::productName.data());
        gtk_dialog_run(GTK_DIALOG(box));  // no main loop runs yet
        gtk_widget_destroy(box);
    }
    activeLog = nullptr;
    g_object_unref(application);
    return startupFailure;
}

}  // namespace

int runHost(const HostOptions& options) {
    // The backup file and the day's snapshot are texts of tens of megabytes, made on a worker. Each time
    // such a block is freed glibc raises the size from which blocks get a mapping of their own, so later
    // texts would come from the heap and their pages stay with the process for its life; a fixed
    // threshold hands them back as soon as they are written.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    Host host(options);

    // The desktop matches a window to its menu entry and icon by WM_CLASS: both of its parts carry the
    // application id, which also names the desktop entry. GTK derives the instance part from the program
    // name when it starts, and the class part too, capitalised, unless it is set after that.
    g_set_prgname(identity::identifier.data());

    // 1. The application with its ordinary settings: one instance in a session.
    GtkApplication* application = gtk_application_new(identity::identifier.data(), G_APPLICATION_DEFAULT_FLAGS);

    // 2.-4. The diagnostic log, then the DialogService (made with the window) and the FileService (built by
    // compose()).
    const auto logFolder = std::filesystem::path(g_get_user_state_dir()) / identity::identifier;

    // 5. The context, on its own thread.
    auto context = buildContext();
    if (!context) {
        std::cerr << context.error() << std::endl;
        g_object_unref(application);
        return startupFailure;
    }
    host.context = std::move(*context);
    host.channel = std::make_unique<Channel>(host.context->permissions, host.methods);
    host.console = std::make_unique<PageConsole>(*host.channel);
    auto background = ThreadBackground::start();
    if (!background) return failStartup(application, background.error());
    host.background = std::move(*background);

    // 6. Run: the log first, so every later service can write to it; then the application's place on the
    // session bus, the data folder and the store, without which there is nothing to show; then the window
    // and the page.
    auto log = DiagnosticLog::open(logFolder, std::string(identity::productName) + ".log");
    if (!log) return failStartup(application, log.error());
    host.log = std::move(*log);
    activeLog = host.log.get();
    g_log_set_writer_func(writeGLibRecord, nullptr, nullptr);
    logRecord("brindle::host", LogLevel::Info,
              std::string(identity::productName) + " " + std::string(identity::version) + " starting");

    // GTK would end the process itself, with its own status, when it finds no display; registering starts
    // it. Without a display the faults of the data folder and the store are still told before that one.
    const bool display = gtk_init_check(nullptr, nullptr);
    if (display) {
        gdk_set_program_class(identity::identifier.data());
        // Registering costs no more here than in g_application_run, and it comes before the data folder
        // is touched: started again in this session, the program only asks the running one to bring its
        // window to the front and ends, never opening the store.
        GError* error = nullptr;
        if (!g_application_register(G_APPLICATION(application), nullptr, &error)) {
            const std::string reason = std::string("cannot register the application: ") + error->message;
            g_error_free(error);
            return failStartup(application, reason);
        }
        if (g_application_get_is_remote(G_APPLICATION(application))) {
            logRecord("brindle::host", LogLevel::Info, "already running in this session: asked it for its window");
            const int forwarded = g_application_run(G_APPLICATION(application), 0, nullptr);
            activeLog = nullptr;
            g_object_unref(application);
            return forwarded == 0 ? 0 : startupFailure;
        }
    }

    // Without a session bus every start registers as the only one: the lock on the data folder is what
    // keeps a second process from writing the same store.
    host.dataFolder = std::filesystem::path(g_get_user_data_dir()) / identity::identifier;
    auto lock = DataFolderLock::acquire(host.dataFolder);
    if (!lock) return failStartup(application, lock.error());
    host.folderLock = std::move(*lock);
    auto store = openStore(host.dataFolder);
    if (!store) return failStartup(application, store.error());
    host.storeFile = std::move(*store);
    if (!display) return failStartup(application, displayFailure());

    g_signal_connect(application, "activate", G_CALLBACK(activate), &host);
    const int status = g_application_run(G_APPLICATION(application), 0, nullptr);
    // A backup still being written finishes before its services go. Work that never ends must not keep
    // the program from ending: after the grace period it is left running and the process ends at once,
    // without taking apart what that work still uses.
    if (!host.background->waitForIdle(kWorkGracePeriod)) {
        logRecord("brindle::host", LogLevel::Warn, "stopped with file work still running");
        std::_Exit(status == 0 ? 0 : startupFailure);
    }
    host.app.reset();
    g_object_unref(application);
    if (host.window == nullptr && status == 0) {
        std::cerr << "error while running the application: the main window could not be created" << std::endl;
        return startupFailure;
    }
    logRecord("brindle::host", LogLevel::Info, "stopped");
    activeLog = nullptr;
    return status == 0 ? 0 : startupFailure;
}

}  // namespace brindle
