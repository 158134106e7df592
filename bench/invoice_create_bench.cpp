// The Create Invoice tab over ten years of one project's time (100,000 entries, 500 invoices): its
// answer through the channel for a month and for the ten years, a window of its entries table, and
// generation up to the save dialog with a 50 KB logo. The references, measured in the same run, are
// one pass over every entry that looks each one up among the billed ids (what a view without an index
// must do), and drawing the same invoice's PDF alone with the same kept logo.

#include "bench/timing.hpp"
#include "core/app_model.hpp"
#include "core/issued_numbers.hpp"
#include "core/records.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "invoicing/invoice_document.hpp"
#include "invoicing/invoice_manager.hpp"
#include "invoicing/invoice_methods.hpp"
#include "invoicing/logo_cache.hpp"
#include "invoicing/logo_store.hpp"
#include "invoicing/testing/png_maker.hpp"
#include "shell/channel.hpp"
#include "shell/permissions.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace brindle {
namespace {

using bench::median;
using bench::milliseconds;
using bench::percentile95;

constexpr std::size_t kEntries = 100'000;
constexpr int kDays = 3653;  // 2015-01-01 to 2024-12-31
constexpr std::size_t kInvoices = 500;
constexpr std::size_t kEntriesPerInvoice = 196;   // the last 2,000 entries are not invoiced yet
constexpr std::size_t kIgnoredEvery = 25;         // one invoice in 25 was set to "ignored"
constexpr std::int64_t kNow = 1'736'157'600'000;  // 2025-01-06T10:00Z
const std::string kProjectId = "1420070400000";

const LocalDate kFirstDay = std::chrono::year{2015} / std::chrono::January / 1;

std::string dayOfEntry(std::size_t i) {
    return dayText(plusDays(kFirstDay, static_cast<int>(i * kDays / kEntries)));
}

std::string entryId(std::size_t i) {
    return std::to_string(1420070400000 + static_cast<std::int64_t>(i / 8) * 60'000) + "-" + std::to_string(i % 8);
}

// The user alternates between two periods, so every answer is computed afresh.
struct PeriodPair {
    InvoicePeriod periods[2];
};
const PeriodPair kMonths{{{kProjectId, "2024-11-01", "2024-11-30"}, {kProjectId, "2024-12-01", "2024-12-31"}}};
const PeriodPair kTenYears{{{kProjectId, "2015-01-01", "2024-12-31"}, {kProjectId, "2015-01-01", "2024-12-30"}}};

Json projectsJson() {
    Json projects = Json::array();
    projects.push_back({{"id", kProjectId},
                        {"name", "Harbour Portal"},
                        {"color", "teal"},
                        {"rate", 85},
                        {"deposit", 500},
                        {"clientName", "Northwind Traders"},
                        {"clientAddress", "12 Harbour Road\nPortsmouth PO1 3AA\nUnited Kingdom"},
                        {"invoicePrefix", "HP-"},
                        {"defaultWorkDescription", "Software development work"}});
    for (int p = 1; p < 10; ++p) {
        projects.push_back({{"id", std::to_string(1420070400000 + p * 7919)},
                            {"name", "Project " + std::to_string(p)},
                            {"color", "blue"},
                            {"rate", 60 + p}});
    }
    return projects;
}

// About 27 quarter-hours a day for ten years; two in three carry one of the week's descriptions.
Json entriesJson() {
    static const char* const descriptions[] = {"Implementing the invoice export", "Design review with the client",
                                               "Fixing reported issues", "Planning and estimates",
                                               "Release preparation"};
    Json entries = Json::array();
    for (std::size_t i = 0; i < kEntries; ++i) {
        const std::size_t dayIndex = i * kDays / kEntries;
        const std::size_t within = i - (dayIndex * kEntries + kDays - 1) / kDays;
        Json entry = {{"id", entryId(i)},
                      {"projectId", kProjectId},
                      {"day", dayOfEntry(i)},
                      {"timeSlot", 32 + static_cast<int>(within % 60)}};
        if (i % 3 != 0) entry["description"] = descriptions[(dayIndex / 7) % 5];
        entries.push_back(std::move(entry));
    }
    return entries;
}

Json invoicesJson() {
    Json invoices = Json::array();
    for (std::size_t k = 0; k < kInvoices; ++k) {
        const std::size_t first = k * kEntriesPerInvoice;
        const std::size_t last = first + kEntriesPerInvoice - 1;
        Json ids = Json::array();
        for (std::size_t i = first; i <= last; ++i) ids.push_back(entryId(i));
        const LocalDate invoiceDate = plusDays(*parseDay(dayOfEntry(last)), 1);
        char number[32];
        std::snprintf(number, sizeof number, "HP-%04d%02u-%03zu", static_cast<int>(invoiceDate.year()),
                      static_cast<unsigned>(invoiceDate.month()), k + 1);
        const double subtotal = static_cast<double>(kEntriesPerInvoice) * 0.25 * 85;
        const double deposit = k == 0 ? 500 : 0;
        invoices.push_back({{"id", std::to_string(1420070400000 + static_cast<std::int64_t>(k) * 86'400'000)},
                            {"projectId", kProjectId},
                            {"invoiceNumber", number},
                            {"invoiceDate", dayText(invoiceDate)},
                            {"dueDate", dayText(dueDateOf(invoiceDate))},
                            {"periodStart", dayOfEntry(first)},
                            {"periodEnd", dayOfEntry(last)},
                            {"hours", static_cast<double>(kEntriesPerInvoice) * 0.25},
                            {"rate", 85},
                            {"subtotal", subtotal},
                            {"deposit", deposit},
                            {"total", subtotal - deposit},
                            {"status", k % kIgnoredEvery == 7 ? "ignored"
                                       : k + 3 < kInvoices    ? "paid"
                                                              : "sent"},
                            {"timeEntryIds", std::move(ids)}});
    }
    return invoices;
}

// A 700 × 700 logo with transparency whose PNG file is about 50 KB, as in invoice_bench.
std::string logoDataUrl() {
    const auto png = testing::makePng({700, 700, PNG_COLOR_TYPE_RGBA, 8, false, testing::PngSpec::Pattern::Logo});
    return "data:image/png;base64," + LogoStore::uint8ArrayToBase64(png);
}

std::string message(std::string_view method, const Json& params) {
    return Json{{"id", 1}, {"method", method}, {"params", params}}.dump();
}

// The application's services as the invoice manager sees them, over an in-memory store.
struct World {
    World() {
        store.set(keys::projects, projectsJson().dump());
        store.set(keys::timeEntries, entriesJson().dump());
        store.set(keys::invoices, invoicesJson().dump());
        store.set(keys::headerBlock,
                  Json("Brindle Design Studio\n48 Canal Street, Manchester M1 3HE\nhello@brindle.example").dump());
        store.set(LogoStore::storageKey, logoDataUrl());
        model.load();
        manager.open();
        addInvoiceMethods(methods, manager);

        // The reference's billed ids point into a list of its own, which generation cannot replace.
        referenceInvoices = Json::parse(*store.get(keys::invoices).value());
        for (const auto& invoice : referenceInvoices) {
            if (InvoiceRecord(invoice).status() == InvoiceStatus::Ignored) continue;
            for (const auto id : InvoiceRecord(invoice).timeEntryIds()) billed.insert(id);
        }
    }

    std::string call(std::string_view method, const Json& params) {
        std::string answer;
        channel.receive(message(method, params), [&answer](std::string text) { answer = std::move(text); });
        return answer;
    }

    testing::MemoryStore store;
    testing::RecordingBackupScheduler backup;
    testing::RecordingConsole console;
    testing::ScriptedDialogs dialogs;
    testing::MemoryFiles files;
    testing::FakeClock clock{kNow};
    testing::InlineBackground background;
    AppModel model{store, backup, background, console};
    LogoStore logos{store, dialogs, files, background, console};
    InvoicePdfWriter writer{logos, dialogs, files, background, console, clock};
    InvoiceManager manager{model, store, backup, writer, dialogs, clock, console};
    MethodTable methods;
    Channel channel{mainCapability(), methods};
    Json referenceInvoices;
    std::unordered_set<std::string_view> billed;
};

World& world() {
    static World instance;
    return instance;
}

Json paramsOf(const InvoicePeriod& period) {
    return {{"projectId", *period.projectId}, {"periodStart", period.periodStart}, {"periodEnd", period.periodEnd}};
}

struct Reference {
    double medianMs = 0;
    double p95Ms = 0;
};
std::map<std::string, Reference> references;

// Times `work(i)` for each iteration i; `between(i)` runs after it, untimed.
template <typename Work, typename Between>
std::vector<double> sample(benchmark::State& state, Work work, Between between) {
    std::vector<double> samples;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(work(i));
        const double elapsed = milliseconds(std::chrono::steady_clock::now() - start);
        samples.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000);
        between(i++);
    }
    return samples;
}

template <typename Work>
std::vector<double> sample(benchmark::State& state, Work work) {
    return sample(state, work, [](std::size_t) {});
}

void report(benchmark::State& state, const std::vector<double>& samples, const std::string& referenceName = {}) {
    const double ms = median(samples);
    state.counters["median_ms"] = ms;
    state.counters["p95_ms"] = percentile95(samples);
    // A reference left out of the run (--benchmark_filter) gives no ratio.
    const auto found = references.find(referenceName);
    if (found == references.end()) return;
    const Reference& reference = found->second;
    state.counters["ref_median_ms"] = reference.medianMs;
    state.counters["ref_p95_ms"] = reference.p95Ms;
    state.counters["ours_over_ref"] = ms / reference.medianMs;
}

void keepReference(benchmark::State& state, const std::string& name, const std::vector<double>& samples) {
    references[name] = {median(samples), percentile95(samples)};
    report(state, samples);
}

struct PeriodCounts {
    std::size_t inPeriod = 0;
    std::size_t uninvoiced = 0;
};

// The least a view without an index must do: every entry read, its project and day compared, and
// each one of the period looked up among the billed ids.
PeriodCounts onePass(const World& w, const InvoicePeriod& period) {
    PeriodCounts counts;
    for (const auto& record : w.model.timeEntries()) {
        const TimeEntryRecord entry(*record);
        if (entry.projectId() != *period.projectId || entry.day() < period.periodStart ||
            entry.day() > period.periodEnd) {
            continue;
        }
        ++counts.inPeriod;
        counts.uninvoiced += !w.billed.contains(entry.id());
    }
    return counts;
}

void referencePass(benchmark::State& state, const PeriodPair& pair, const std::string& name) {
    auto& w = world();
    const auto samples = sample(state, [&](std::size_t i) { return onePass(w, pair.periods[i % 2]).uninvoiced; });
    keepReference(state, name, samples);
}

// The whole call as the page makes it: the message parsed, the draft computed, the reply's text.
void createView(benchmark::State& state, const PeriodPair& pair, const std::string& referenceName) {
    auto& w = world();
    const std::string messages[2] = {message("invoice.createView", paramsOf(pair.periods[0])),
                                     message("invoice.createView", paramsOf(pair.periods[1]))};
    std::string answer;
    const auto samples = sample(state, [&](std::size_t i) {
        w.channel.receive(messages[i % 2], [&answer](std::string text) { answer = std::move(text); });
        return answer.size();
    });
    // The answer must tell the same number of entries as the reference found.
    const Json view = Json::parse(answer)["result"];
    const PeriodCounts expected = onePass(w, pair.periods[(samples.size() - 1) % 2]);
    if (view["entries"]["count"] != expected.inPeriod) state.SkipWithError("the view's entry count is not the pass's");
    state.counters["entries"] = static_cast<double>(expected.inPeriod);
    state.counters["uninvoiced"] = static_cast<double>(expected.uninvoiced);
    state.counters["reply_bytes"] = static_cast<double>(answer.size());
    report(state, samples, referenceName);
}

void onePassForAMonth(benchmark::State& state) {
    referencePass(state, kMonths, "month");
}
void createViewForAMonth(benchmark::State& state) {
    createView(state, kMonths, "month");
}
// The same call for the project billed in euros with German labels and 19 % VAT, against the same reference:
// the amounts then go through ICU's formatters and the VAT is reckoned.
void createViewWithVat(benchmark::State& state, const PeriodPair& pair, const std::string& referenceName) {
    auto& w = world();
    const RecordList plain = w.model.projects();
    RecordList billed = plain;
    billed.front() = makeRecord(
        withFields(billed.front()->json(),
                   {{"currency", "EUR"}, {"invoiceLanguage", "de-DE"}, {"vatMode", "standard"}, {"vatRate", 19}}));
    if (!w.model.setProjects(std::move(billed))) state.SkipWithError("the billed project could not be set");
    createView(state, pair, referenceName);
    if (!w.model.setProjects(plain)) state.SkipWithError("the plain project could not be set back");
}
void createViewWithVatForAMonth(benchmark::State& state) {
    createViewWithVat(state, kMonths, "month");
}
void createViewWithVatForTenYears(benchmark::State& state) {
    createViewWithVat(state, kTenYears, "ten years");
}
void onePassForTenYears(benchmark::State& state) {
    referencePass(state, kTenYears, "ten years");
}
void createViewForTenYears(benchmark::State& state) {
    createView(state, kTenYears, "ten years");
}

// Scrolling the ten years' table: windows of 30 rows around its middle, the draft already computed.
void periodRowsInTheMiddle(benchmark::State& state) {
    auto& w = world();
    const InvoicePeriod& period = kTenYears.periods[0];
    (void)w.call("invoice.createView", paramsOf(period));
    std::vector<std::string> messages;
    for (std::size_t k = 0; k < 20; ++k) {
        Json params = paramsOf(period);
        params["from"] = 50'000 + k * 30;
        params["count"] = 30;
        messages.push_back(message("invoice.periodRows", params));
    }
    std::string answer;
    const auto samples = sample(state, [&](std::size_t i) {
        w.channel.receive(messages[i % messages.size()], [&answer](std::string text) { answer = std::move(text); });
        return answer.size();
    });
    if (Json::parse(answer)["result"].size() != 30) state.SkipWithError("the window does not hold 30 rows");
    state.counters["reply_bytes"] = static_cast<double>(answer.size());
    report(state, samples);
}

// Showing the manager again (the invoice list is read back from the store) and then a month's answer.
void openThenCreateViewForAMonth(benchmark::State& state) {
    auto& w = world();
    const std::string open = message("invoice.open", Json::object());
    const std::string view = message("invoice.createView", paramsOf(kMonths.periods[1]));
    std::string answer;
    const auto samples = sample(state, [&](std::size_t) {
        w.channel.receive(open, [&answer](std::string text) { answer = std::move(text); });
        w.channel.receive(view, [&answer](std::string text) { answer = std::move(text); });
        return answer.size();
    });
    report(state, samples, "month");
}

// The document generation draws: the same data the manager hands to the PDF writer.
InvoiceDocumentData documentOf(World& w, const InvoicePeriod& period) {
    const InvoiceDraft& draft = w.manager.draft(period);
    const ProjectRecord project(*draft.project);
    const LocalDate today = localDate(w.clock.nowMs());
    return {.invoiceNumber = nextInvoiceNumber(w.manager.invoices(), issuedNumbersOf(w.store, w.model.invoices()),
                                               invoicePrefixOf(*draft.project), today),
            .invoiceDate = dayText(today),
            .dueDate = dayText(dueDateOf(today)),
            .periodStart = period.periodStart,
            .periodEnd = period.periodEnd,
            .projectName = std::string(project.name()),
            .clientName = std::string(project.clientName().value_or("")),
            .clientAddress = std::string(project.clientAddress().value_or("")),
            .headerBlock = w.manager.headerBlock(),
            .lineItems = draft.lineItems,
            .subtotal = draft.totals.subtotal,
            .deposit = draft.totals.deposit,
            .total = draft.totals.total};
}

void drawAlone(benchmark::State& state, const InvoicePeriod& period, const std::string& name) {
    auto& w = world();
    const InvoiceDocumentData data = documentOf(w, period);
    const auto logo = w.logos.getLogoBase64();
    // Generation draws with the logo the writer keeps prepared from the invoice before, so the drawing it is
    // measured against does too: prepared once here, before any sample.
    LogoCache kept;
    (void)kept.prepared(logo.value_or(""));
    std::size_t bytes = 0;
    const auto samples = sample(state, [&](std::size_t) {
        const auto pdf = InvoiceDocument(data, logo, kept).toPdf(w.clock.nowMs());
        if (!pdf) state.SkipWithError(pdf.error().c_str());
        bytes = pdf ? pdf->size() : 0;
        return bytes;
    });
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
    keepReference(state, name, samples);
}

// "Generate Invoice" after the tab has shown the period, until the save dialog is asked for. The
// held dialog is cancelled between runs, so nothing is stored and every run starts alike.
void generateUntilTheSaveDialog(benchmark::State& state, const InvoicePeriod& period, const std::string& name) {
    auto& w = world();
    (void)w.call("invoice.createView", paramsOf(period));
    const std::string generate = message("invoice.generate", paramsOf(period));
    w.dialogs.holdSaves = true;
    std::string answer;
    const auto samples = sample(
        state,
        [&](std::size_t) {
            w.channel.receive(generate, [&answer](std::string text) { answer = std::move(text); });
            return w.dialogs.heldSaves.size();
        },
        [&](std::size_t) {
            if (w.dialogs.heldSaves.size() != 1) return state.SkipWithError("no save dialog was asked for");
            auto held = std::move(w.dialogs.heldSaves.front());
            w.dialogs.heldSaves.clear();
            held(std::optional<std::string>{});
            w.dialogs.saveCalls.clear();
            w.dialogs.messages.clear();
            w.console.lines.clear();
        });

    // One more, saved this time: the file must be the reference's drawing byte for byte. The invoice it
    // appends is deleted again so that the next benchmark sees the same list.
    const auto drawn = InvoiceDocument(documentOf(w, period), w.logos.getLogoBase64()).toPdf(w.clock.nowMs());
    w.channel.receive(generate, [&answer](std::string text) { answer = std::move(text); });
    if (w.dialogs.heldSaves.size() == 1) {
        auto held = std::move(w.dialogs.heldSaves.front());
        w.dialogs.heldSaves.clear();
        held(std::optional<std::string>("/bench/invoice.pdf"));
    }
    const std::string& saved = w.files.files["/bench/invoice.pdf"];
    const bool same = drawn && saved == std::string(drawn->begin(), drawn->end());
    state.counters["same_pdf_as_ref"] = same ? 1 : 0;
    if (!same) state.SkipWithError("the saved file is not the reference's drawing");
    state.counters["pdf_bytes"] = static_cast<double>(saved.size());
    w.manager.onInvoiceDelete(std::to_string(w.clock.nowMs()));
    w.files.files.clear();
    w.dialogs.holdSaves = false;
    w.dialogs.saveCalls.clear();
    w.dialogs.messages.clear();
    w.console.lines.clear();
    report(state, samples, name);
}

void drawThePdfAloneForAMonth(benchmark::State& state) {
    drawAlone(state, kMonths.periods[1], "pdf month");
}
void generateForAMonth(benchmark::State& state) {
    generateUntilTheSaveDialog(state, kMonths.periods[1], "pdf month");
}
void drawThePdfAloneForTenYears(benchmark::State& state) {
    drawAlone(state, kTenYears.periods[0], "pdf ten years");
}
void generateForTenYears(benchmark::State& state) {
    generateUntilTheSaveDialog(state, kTenYears.periods[0], "pdf ten years");
}

BENCHMARK(onePassForAMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(createViewForAMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1000);
BENCHMARK(onePassForTenYears)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(createViewForTenYears)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(createViewWithVatForAMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1000);
BENCHMARK(createViewWithVatForTenYears)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(periodRowsInTheMiddle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK(openThenCreateViewForAMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(drawThePdfAloneForAMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(generateForAMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(drawThePdfAloneForTenYears)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(generateForTenYears)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
}  // namespace brindle

int main(int argc, char** argv) {
    ::setenv("TZ", "Europe/London", 1);
    ::tzset();
    benchmark::Initialize(&argc, argv);
    auto& w = brindle::world();
    std::printf("%zu time entries, %zu invoices listing %zu billed ids, logo data URL %zu bytes\n",
                w.model.timeEntries().size(), w.manager.invoices().size(), w.billed.size(),
                w.logos.getLogoBase64().value_or("").size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
