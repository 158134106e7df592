/*
 * Puts the services together for one host and registers their methods on its channel: dialogs,
 * then files, then "app.info". Dialogs and files work with the same PathScope, which the returned
 * application holds.
 */
#include "shell/gtk/compose.hpp"

#include "shell/file_service.hpp"
#include "shell/gtk/dialog_service.hpp"
#include "shell/identity.hpp"
#include "shell/path_scope.hpp"
#include "shell/scoped_dialogs.hpp"
#include "shell/service_methods.hpp"

namespace brindle {

std::unique_ptr<Application> compose(const HostServices& host) {
    auto app = std::make_unique<Application>();

    // The DialogService and the FileService, in that order.
    app->scope = std::make_unique<PathScope>(PathScope::userFolders());
    // Scripted dialogs are wrapped in ScopedDialogs below just as the native ones are.
    std::unique_ptr<Dialogs> shown =
        host.scriptedDialogs ? host.scriptedDialogs() : std::make_unique<DialogService>(host.mainWindow);
    app->dialogs = std::make_unique<ScopedDialogs>(std::move(shown), *app->scope);
    auto files = std::make_unique<FileService>(*app->scope);
    addDialogMethods(host.channel, *app->dialogs);
    addFileMethods(host.channel, *files, host.background);
    // Moving the pointer leaves the FileService where it is, so the reference given to
    // addFileMethods still holds.
    app->files = std::move(files);

    host.channel.add("app.info", [](const Json&, Reply reply) {
        reply(Json{{"productName", identity::productName}, {"version", identity::version}});
    });
    return app;
}

}  // namespace brindle
