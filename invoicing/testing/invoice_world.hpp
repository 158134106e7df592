#pragma once
// An invoice manager over a store in memory, with fakes for all it calls, in a pinned time zone and at a fixed
// moment of it: what the tests of invoice creation share.

#include "core/app_model.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "invoicing/invoice_manager.hpp"
#include "invoicing/invoice_pdf_writer.hpp"
#include "invoicing/logo_store.hpp"

#include <cstdint>

namespace brindle::testing {

struct LocalMoment {
    int year;
    int month;
    int day;
    int hour;
    int minute;
};

struct InvoiceWorld {
    InvoiceWorld(const char* timeZone, LocalMoment now)
        : zone(timeZone), clock{localMoment(now.year, now.month, now.day, now.hour, now.minute)} {}

    // First, so the clock's moment is read in the pinned zone.
    ScopedTimeZone zone;
    MemoryStore store;
    RecordingBackupScheduler backup;
    RecordingConsole console;
    ScriptedDialogs dialogs;
    MemoryFiles files;
    FakeClock clock;
    InlineBackground background;
    AppModel model{store, backup, background, console};
    LogoStore logos{store, dialogs, files, background, console};
    InvoicePdfWriter writer{logos, dialogs, files, background, console, clock};
    InvoiceManager manager{model, store, backup, writer, dialogs, clock, console};
};

}  // namespace brindle::testing
