/*
 * Builds the application's objects from the bottom up and registers the page's methods along the
 * way. Scoped dialogs and files come first, then the guarded store, the backup chain, the model,
 * and the tracking and invoicing services that share them. Each constructor takes references to
 * objects made earlier, so the order of the steps is fixed by what each one needs. Reading the
 * data ahead comes last, when everything is in place.
 */
#include "shell/compose.hpp"

#include "core/app_methods.hpp"
#include "core/backup_methods.hpp"
#include "core/backup_sync.hpp"
#include "core/guarded_store.hpp"
#include "core/sqlite_store.hpp"

#include "invoicing/export_methods.hpp"
#include "invoicing/invoice_methods.hpp"
#include "invoicing/logo_methods.hpp"
#include "shell/file_service.hpp"
#include "shell/path_scope.hpp"
#include "shell/scoped_dialogs.hpp"
#include "shell/service_methods.hpp"
#include "tracking/tracker_methods.hpp"

namespace brindle {

// Only the file's name is settled here; when the open fails, its error goes on to the caller.
std::expected<std::unique_ptr<KeyValueStore>, std::string> openStore(const std::filesystem::path& dataFolder) {
    return SqliteStore::open(dataFolder / "store.sqlite");
}

// The steps follow the order of Application's members. Those are destroyed in reverse, so a
// service goes before the objects it was given; a new member needs the same place in both.
std::unique_ptr<Application> compose(HostServices host, std::unique_ptr<KeyValueStore> storeFile) {
    auto app = std::make_unique<Application>();

    // The DialogService and the FileService, in that order.
    app->scope = std::make_unique<PathScope>(PathScope::userFolders());
    // host.dialogs is empty after this move. Everything below takes app->dialogs, so its dialogs
    // go through the path scope.
    app->dialogs = std::make_unique<ScopedDialogs>(std::move(host.dialogs), *app->scope);
    auto files = std::make_unique<FileService>(*app->scope);
    addDialogMethods(host.methods, *app->dialogs);
    addFileMethods(host.methods, *files, host.background);
    // Moving the pointer leaves the FileService where it is, so references handed out before the
    // move stay good.
    app->files = std::move(files);

    // The store as every service uses it: failures and unreadable text reach the user.
    app->storeFile = std::move(storeFile);
    app->dataFolder = std::make_unique<DataFolder>(host.dataFolder);
    app->recovered = std::make_unique<DiskRecoveryFolder>(*app->dataFolder, host.clock);
    // Wraps storeFile. The services below must be given `store`, since one handed storeFile would
    // bypass the guard and its reports to the user.
    app->store = std::make_unique<GuardedStore>(*app->storeFile, *app->recovered, *app->dialogs, host.console);

    app->backupLocation = std::make_unique<BackupLocation>(*app->store, host.console);
    app->snapshots = std::make_unique<DiskSnapshotFolder>(*app->dataFolder);
    app->desktop = std::move(host.desktop);
    app->backupFile = std::make_unique<BackupSync>(*app->store, *app->backupLocation, *app->dialogs, *app->files,
                                                   host.timer, host.background, host.console);
    // Built over backupFile, so one scheduler stands for both kinds of backup. The model and the
    // invoices are given this one; with backupFile they would leave out the daily snapshot.
    app->backup = std::make_unique<DailySnapshots>(*app->backupFile, *app->store, *app->snapshots, host.clock,
                                                   host.background, host.console);
    app->restore =
        std::make_unique<BackupRestore>(*app->store, *app->backupLocation, *app->dialogs, *app->files, *app->snapshots,
                                        host.clock, host.background, host.console, host.events);
    addBackupMethods(host.methods, *app->backupLocation, *app->restore, *app->dialogs);
    addSnapshotMethods(host.methods, *app->snapshots, *app->desktop, *app->dialogs, host.background);
    app->model = std::make_unique<AppModel>(*app->store, *app->backup, host.background, host.console);
    addAppMethods(host.methods, *app->model);
    app->tracker = std::make_unique<TimeTracker>(*app->model, *app->store, host.clock, host.console, *app->dialogs);
    addTrackerMethods(host.methods, *app->tracker);
    app->logos = std::make_unique<LogoStore>(*app->store, *app->dialogs, *app->files, host.background, host.console);
    app->pdfWriter = std::make_unique<InvoicePdfWriter>(*app->logos, *app->dialogs, *app->files, host.background,
                                                        host.console, host.clock);
    // Takes the same model as the tracker and the exports, so they all work on one set of data.
    app->invoices = std::make_unique<InvoiceManager>(*app->model, *app->store, *app->backup, *app->pdfWriter,
                                                     *app->dialogs, host.clock, host.console);
    addInvoiceMethods(host.methods, *app->invoices);
    app->eInvoices = std::make_unique<EInvoiceExport>(*app->invoices, *app->dialogs, *app->files, host.console);
    addEInvoiceMethods(host.methods, *app->eInvoices);
    addLogoMethods(host.methods, *app->logos, *app->dialogs, host.background);
    app->exports = std::make_unique<CsvExports>(*app->model, *app->dialogs, *app->files, host.background, host.clock,
                                                host.console, host.events);
    addExportMethods(host.methods, *app->exports);

    addInfoMethod(host.methods);
    // Once every view has said what it prepares with a load. The web process takes far longer to start
    // than the store to read: by the page's first call the lists are in, and the main thread never
    // waited for them.
    app->model->loadAhead();
    // The registered methods work on objects that `app` owns, so the caller must keep it for as
    // long as the page can call them.
    return app;
}

}  // namespace brindle
