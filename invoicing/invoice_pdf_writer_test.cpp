/*
 * Runs the writer from logo lookup to written file against in-memory services: a store for the
 * logo, dialogs with queued answers, a map of files and a console that records its lines. A test
 * queues a save answer, puts a logo in the store if it needs one, and calls generate, which has
 * the result by the time it returns. Expected files are drawn directly with InvoiceDocument and
 * compared byte for byte, so the tests check what the writer passes on and not how the page looks.
 */
#include "invoicing/invoice_pdf_writer.hpp"
#include "invoicing/testing/sample_invoice.hpp"

#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "invoicing/invoice_document.hpp"
#include "invoicing/testing/png_attacks.hpp"
#include "invoicing/testing/png_maker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace brindle {
namespace {

using Level = Console::Level;

// One line of 2 hours at 85 makes 170, and subtotal and total are overwritten to agree with it.
// Tests call this again to draw the file they expect.
InvoiceDocumentData invoice() {
    InvoiceDocumentData data = testing::sampleInvoice();
    data.lineItems = {{"Professional services", 2, 85, 170}};
    data.subtotal = data.total = 170;
    return data;
}

class InvoicePdfWriterTest : public ::testing::Test {
protected:
    // The callback writes to a local by reference, which works only because `done` is called
    // before generatePDF returns, with a logo as well. If it were not called, the expectation
    // fails and an empty result keeps the test from reading an unset optional.
    OperationResult generate() {
        std::optional<OperationResult> result;
        writer.generatePDF(invoice(), [&](OperationResult r) { result = std::move(r); });
        EXPECT_TRUE(result.has_value());
        return result.value_or(OperationResult{});
    }

    // The order of these members matters: `logos` and `writer` keep references to the ones above
    // them, so they are declared last, constructed last and destroyed first.
    testing::MemoryStore store;
    testing::ScriptedDialogs dialogs;
    testing::MemoryFiles files;
    testing::RecordingConsole console;
    testing::InlineBackground background;
    testing::FakeClock clock{1'741'354'200'000};
    LogoStore logos{store, dialogs, files, background, console};
    InvoicePdfWriter writer{logos, dialogs, files, background, console, clock};
};

TEST_F(InvoicePdfWriterTest, SavesTheDrawnDocumentWhereTheUserChose) {
    const std::string path = "/home/ana/Invoices/INV-202503-004.pdf";
    dialogs.saveAnswers.push_back(std::optional<std::string>(path));
    const auto result = generate();
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.filePath, path);
    EXPECT_FALSE(result.error);

    ASSERT_EQ(dialogs.saveCalls.size(), 1u);
    EXPECT_EQ(dialogs.saveCalls[0].proposedName, "INV-202503-004.pdf");
    EXPECT_FALSE(dialogs.saveCalls[0].title);
    ASSERT_EQ(dialogs.saveCalls[0].filters.size(), 1u);
    EXPECT_EQ(dialogs.saveCalls[0].filters[0].name, "PDF Files");
    EXPECT_EQ(dialogs.saveCalls[0].filters[0].extensions, std::vector<std::string>{"pdf"});

    // Drawn at the fake clock's time, which the writer falls back on when the data gives no
    // creation time; a different date could make the bytes differ.
    const auto expected = InvoiceDocument(invoice(), std::nullopt).toPdf(clock.nowMs());
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(files.files[path], std::string(expected->begin(), expected->end()));
    // "Has logo check" and "Retrieved logo from localStorage" are not the writer's lines: they
    // come from the LogoStore, which shares the console. Their places show that the store is asked
    // between the writer's own messages.
    EXPECT_EQ(console.texts(),
              (std::vector<std::string>{"Checking for logo...", "Has logo check: false", "Has logo: false",
                                        "Retrieved logo from localStorage: null", "Logo base64 length: null",
                                        "Logo base64 preview: null", "PDF saved successfully to: " + path}));
}

TEST_F(InvoicePdfWriterTest, TheNextSaveDialogStartsWhereTheLastInvoiceWasSaved) {
    const std::string first = "/home/ana/Invoices/INV-202503-004.pdf";
    const std::string unwritable = "/etc/INV-202503-005.pdf";
    files.failures[unwritable] = "forbidden path: " + unwritable;
    // The four runs are a save, a cancel, a failed write and another cancel. The remembered path
    // is set before a dialog is answered, so each call shows what the runs before it left behind;
    // the fourth run exists only to show the effect of the failed write.
    dialogs.saveAnswers = {std::optional<std::string>(first), std::optional<std::string>{},
                           std::optional<std::string>(unwritable), std::optional<std::string>{}};
    for (int save = 0; save < 4; ++save) generate();

    ASSERT_EQ(dialogs.saveCalls.size(), 4u);
    EXPECT_EQ(dialogs.saveCalls[0].rememberedPath, std::nullopt);
    EXPECT_EQ(dialogs.saveCalls[1].rememberedPath, first);
    EXPECT_EQ(dialogs.saveCalls[2].rememberedPath, first) << "a cancelled save changes nothing";
    EXPECT_EQ(dialogs.saveCalls[3].rememberedPath, first) << "nor does a file that could not be written";
}

TEST_F(InvoicePdfWriterTest, DrawsTheStoredLogoAndLogsItsStart) {
    const std::string logo =
        "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/"
        "pLvAAAAAElFTkSuQmCC";
    store.entries = {{std::string(LogoStore::storageKey), logo}};
    dialogs.saveAnswers.push_back(std::optional<std::string>("/tmp/a.pdf"));
    EXPECT_TRUE(generate().success);
    const auto lines = console.texts();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[2], "Has logo: true");
    EXPECT_EQ(lines[4], "Logo base64 length: " + std::to_string(logo.size()));
    // The preview is the first 50 characters: 22 of the "data:image/png;base64," prefix and 28 of
    // the data, then the dots.
    EXPECT_EQ(lines[5], "Logo base64 preview: data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEA...");
    // The writer passes a prepared logo, while this passes the raw text; equal bytes show that
    // preparing it beforehand does not change the file.
    const auto expected = InvoiceDocument(invoice(), logo).toPdf(clock.nowMs());
    EXPECT_EQ(files.files["/tmp/a.pdf"], std::string(expected->begin(), expected->end()));
}

TEST_F(InvoicePdfWriterTest, CancelledSaveWritesAndLogsNothing) {
    // With no answer queued, the scripted dialog reports a cancel.
    const auto result = generate();
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, "User cancelled save dialog");
    EXPECT_FALSE(result.filePath);
    EXPECT_TRUE(files.files.empty());
    // The preview is logged before the dialog opens, so having it last shows that the cancel added
    // no line.
    EXPECT_EQ(console.texts().back(), "Logo base64 preview: null");
}

TEST_F(InvoicePdfWriterTest, DialogAndWriteFailuresCarryTheirMessage) {
    const std::string path = "/etc/INV-202503-004.pdf";
    struct Case {
        DialogResult answer;
        std::string error;
    } const cases[] = {
        {std::unexpected("the save dialog could not be shown"), "the save dialog could not be shown"},
        {std::optional<std::string>(path), "forbidden path: " + path},
    };
    // Set for both cases, but the first never gets as far as writing, because its dialog fails.
    files.failures[path] = "forbidden path: " + path;
    for (const auto& c : cases) {
        console.lines.clear();
        dialogs.saveAnswers.push_back(c.answer);
        const auto result = generate();
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(console.lines.back(),
                  (std::pair<Level, std::string>{Level::Error, "Error generating PDF: " + c.error}));
        EXPECT_TRUE(files.files.empty());
    }
}

std::string dataUrlOf(const std::vector<std::uint8_t>& png) {
    return "data:image/png;base64," + LogoStore::uint8ArrayToBase64(png);
}

TEST_F(InvoicePdfWriterTest, AStoredLogoThatCannotBeUsedIsLeftOutAndTheConsoleSaysWhy) {
    constexpr auto kUnusable = "the file is not a usable PNG image";
    constexpr auto kTooLarge = "the image is too large (more than 100 megapixels)";
    // The reason depends on the claimed dimensions as well as the data. 16384 x 16384 is about 268
    // million pixels, over the 100 megapixel limit, so it is too large; 100 x 100 is only 10,000,
    // so the same flood of data makes the file unusable instead. The size 16384 * (1 + 16384 * 4)
    // is one filter byte and four bytes per pixel for each row.
    const struct {
        const char* name;
        std::string logo;
        const char* reason;
    } cases[] = {
        {"141 bytes claiming a 2 GB chunk", dataUrlOf(testing::hugeChunkLength()), kUnusable},
        {"1 MB inflating to 1 GB under a 100 x 100 header", dataUrlOf(testing::inflationBomb(100, 100, 1u << 30)),
         kUnusable},
        {"1 MB inflating to the 1 GB of 16384 x 16384 pixels",
         dataUrlOf(testing::inflationBomb(16384, 16384, 16384ull * (1 + 16384 * 4))), kTooLarge},
        {"a 100000 x 100000 header", dataUrlOf(testing::hugeHeader(100'000, 100'000)), kTooLarge},
        {"a colour profile claiming 1 GB", dataUrlOf(testing::hugeAncillary("iCCP")), kUnusable},
        {"a compressed text claiming 1 GB", dataUrlOf(testing::hugeAncillary("zTXt")), kUnusable},
        {"an animation claiming a million frames", dataUrlOf(testing::manyFrames()), kTooLarge},
        {"no PNG at all", "data:image/png;base64,YWJj", kUnusable},
    };
    // The logo's place in the header stays, empty, as for any logo that cannot be drawn.
    const auto withoutLogo = InvoiceDocument(invoice(), "data:image/png;base64,").toPdf(clock.nowMs());
    ASSERT_TRUE(withoutLogo.has_value());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case stores a different text, so the writer's logo cache decodes it afresh instead
        // of returning the previous fault.
        store.entries = {{std::string(LogoStore::storageKey), c.logo}};
        console.lines.clear();
        dialogs.saveAnswers.push_back(std::optional<std::string>("/tmp/a.pdf"));
        EXPECT_TRUE(generate().success);
        EXPECT_EQ(files.files["/tmp/a.pdf"], std::string(withoutLogo->begin(), withoutLogo->end()));
        const std::pair<Level, std::string> line{Level::Warn, std::string("Logo left out of the invoice: ") + c.reason};
        // Counted rather than looked up by position, so a warning given twice would fail too.
        EXPECT_EQ(std::ranges::count(console.lines, line), 1);
    }

    // Valid logos of every depth are drawn.
    for (const testing::PngSpec& spec : {testing::PngSpec{30, 20, PNG_COLOR_TYPE_RGBA, 16, false},
                                         testing::PngSpec{30, 20, PNG_COLOR_TYPE_PALETTE, 2, true}}) {
        const std::string logo = dataUrlOf(testing::makePng(spec));
        store.entries = {{std::string(LogoStore::storageKey), logo}};
        dialogs.saveAnswers.push_back(std::optional<std::string>("/tmp/b.pdf"));
        EXPECT_TRUE(generate().success);
        const auto expected = InvoiceDocument(invoice(), logo).toPdf(clock.nowMs());
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(files.files["/tmp/b.pdf"], std::string(expected->begin(), expected->end()));
        // "/tmp/a.pdf" still holds the last file without a logo. The comparison above would also
        // pass if both drawings left the logo out; this one shows that it was drawn.
        EXPECT_NE(files.files["/tmp/b.pdf"], files.files["/tmp/a.pdf"]);
    }
}

}  // namespace
}  // namespace brindle
