#pragma once
// The composition root: builds the application's pieces over the host's services and registers their
// channel methods. The host calls it once, after the diagnostic log is open and before the page loads.
// It knows no toolkit: each host hands in its own dialogs and desktop, and the channel as the events' way
// to the page.

#include "core/app_model.hpp"
#include "core/backup_location.hpp"
#include "core/backup_restore.hpp"
#include "core/backup_scheduler.hpp"
#include "core/key_value_store.hpp"
#include "core/methods.hpp"
#include "core/platform.hpp"
#include "core/recovery_folder.hpp"
#include "core/snapshots.hpp"
#include "invoicing/csv_exports.hpp"
#include "invoicing/einvoice_export.hpp"
#include "invoicing/invoice_manager.hpp"
#include "invoicing/invoice_pdf_writer.hpp"
#include "invoicing/logo_store.hpp"
#include "shell/path_scope.hpp"
#include "tracking/tracker.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace brindle {

struct HostServices {
    Clock& clock;
    Timer& timer;
    Background& background;
    Console& console;
    EventSink& events;                 // tells the page what changed outside it
    MethodTable& methods;              // the channel dispatches the page's calls to these
    std::filesystem::path dataFolder;  // private to the application: the store lives here, opened by openStore
    std::unique_ptr<Dialogs> dialogs;  // the host's native dialogs on its main window (the e2e host: scripted ones)
    std::unique_ptr<Desktop> desktop;  // the desktop's file manager
};

// Everything the application consists of; it lives as long as the window.
struct Application {
    std::unique_ptr<PathScope> scope;  // before the services that use it, so it outlives them
    std::unique_ptr<Dialogs> dialogs;
    std::unique_ptr<Files> files;
    std::unique_ptr<KeyValueStore> storeFile;   // the store on disk; the services use `store`, which guards it
    std::unique_ptr<DataFolder> dataFolder;     // the store's folder, opened once: the folders below reach it
    std::unique_ptr<RecoveryFolder> recovered;  // beside the store: the text it could not read
    std::unique_ptr<KeyValueStore> store;
    std::unique_ptr<BackupLocation> backupLocation;
    std::unique_ptr<SnapshotFolder> snapshots;
    std::unique_ptr<Desktop> desktop;
    std::unique_ptr<BackupScheduler> backupFile;
    std::unique_ptr<BackupScheduler> backup;  // the backup file and the daily snapshot
    std::unique_ptr<BackupRestore> restore;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<TimeTracker> tracker;
    std::unique_ptr<LogoStore> logos;
    std::unique_ptr<InvoicePdfWriter> pdfWriter;
    std::unique_ptr<InvoiceManager> invoices;
    std::unique_ptr<EInvoiceExport> eInvoices;  // the history's "Export E-invoice XML…"
    std::unique_ptr<CsvExports> exports;        // the settings dialog's buttons and the File menu run these
};

// The store in the data folder, made when missing, or why it cannot be opened. Start-up opens it before
// anything else is shown, without it there is nothing to show; the folder is made and locked before it
// (DataFolderLock), so only one process ever has the store open.
std::expected<std::unique_ptr<KeyValueStore>, std::string> openStore(const std::filesystem::path& dataFolder);

// `storeFile` is what openStore opened in the host's data folder.
std::unique_ptr<Application> compose(HostServices host, std::unique_ptr<KeyValueStore> storeFile);

}  // namespace brindle
