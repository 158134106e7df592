/*
 * Checks the invoice at two levels. The layout tests use Laid, which builds a document and lays it
 * out with the fonts of a PdfDocument, and then look at the tags, frames and texts of the drawn
 * items. The PDF tests write files and read them back with qpdf and the Poppler command-line
 * tools, which must be installed. The builders such as sampleData and taxedData return a fresh
 * copy for each test to change. The stored expectations lie under invoicing/testdata, found
 * through BRINDLE_SOURCE_DIR; BRINDLE_UPDATE_LAYOUTS rewrites them before they are compared.
 */
#include "invoicing/invoice_document.hpp"
#include "invoicing/testing/sample_invoice.hpp"

#include "core/testing/fakes.hpp"
#include "invoicing/invoice_labels.hpp"
#include "invoicing/pdf_document.hpp"
#include "invoicing/testing/pdf_tools.hpp"
#include "invoicing/testing/png_maker.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace brindle {
namespace {

constexpr auto kGradient = testing::PngSpec::Pattern::Gradient;
// The page size and padding are written out here apart from the document's own constants, so a
// change to the padding there has to be repeated here.
constexpr double kContentLeft = 35, kContentRight = 595.28 - 35;
constexpr double kContentTop = 35, kContentBottom = 841.89 - 65;

// The amounts agree with each other: 3.5, 12.25 and 0.75 hours at 85 give 297.50, 1041.25 and
// 63.75, together 1402.50. The second description is too long for its column, so the sample also
// has a row of several lines.
InvoiceDocumentData sampleData() {
    InvoiceDocumentData data = testing::sampleInvoice();
    data.clientAddress = "12 Harbour Road\nPortsmouth PO1 3AA\nUnited Kingdom";
    data.lineItems = {{"Design review and feedback rounds", 3.5, 85, 297.5},
                      {"Front-end implementation of the new product pages, including responsive layouts for tablets "
                       "and phones",
                       12.25, 85, 1041.25},
                      {"Professional services", 0.75, 85, 63.75}};
    data.subtotal = 1402.5;
    data.total = 1402.5;
    return data;
}

// The sample with a header block and a deposit deducted: every part an ordinary invoice prints.
InvoiceDocumentData ordinaryInvoice() {
    auto data = sampleData();
    data.headerBlock = "Brindle Design Studio\n48 Canal Street, Manchester M1 3HE";
    data.deposit = 500;
    // 1402.50 - 500. The document does not work the total out, so a test that changes the deposit
    // sets the total too wherever it matters.
    data.total = 902.5;
    return data;
}

std::string dataUrl(const std::vector<std::uint8_t>& bytes) {
    gchar* base64 = g_base64_encode(bytes.data(), bytes.size());
    // The text is copied into the string before GLib's buffer is freed.
    std::string url = std::string("data:image/png;base64,") + base64;
    g_free(base64);
    return url;
}

std::string logo200x100() {
    return dataUrl(testing::makePng({200, 100, PNG_COLOR_TYPE_RGB, 8, false, kGradient}));
}

// Lays the document out with the fonts of a real PDF document.
class Laid {
public:
    // Takes the logo as a data URL, like the stored one. The layout is made in the body, after
    // both the document and the PDF that measures its texts exist.
    explicit Laid(const InvoiceDocumentData& data, const std::optional<std::string>& logo = std::nullopt)
        : document_(data, logo), pdf_(PdfDocument::create()) {
        layout_ = layOutPages(document_.page(), pdf_->measure());
    }
    [[nodiscard]] const PagedLayout& layout() const { return layout_; }

    // Collects the flow's items page by page, in drawing order. The footer is fixed content and is
    // not among them.
    [[nodiscard]] std::vector<DrawItem> items(DrawItem::Kind kind) const {
        std::vector<DrawItem> out;
        for (std::size_t page = 0; page < layout_.slices.size(); ++page) {
            for (const auto& item : pageContent(layout_, page).flow) {
                if (item.kind == kind) out.push_back(item);
            }
        }
        return out;
    }
    // Returns copies, so the result can outlive a temporary Laid, as in Laid(data).texts().
    [[nodiscard]] std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& item : items(DrawItem::Kind::Text)) out.emplace_back(item.text);
        return out;
    }
    // Sees only the boxes of the flow, so it would not find the footer by its tag.
    [[nodiscard]] bool hasBox(std::string_view tag) const {
        for (const auto& item : items(DrawItem::Kind::Box)) {
            if (item.box->tag == tag) return true;
        }
        return false;
    }

private:
    InvoiceDocument document_;
    std::expected<PdfDocument, std::string> pdf_;
    PagedLayout layout_;
};

// Set BRINDLE_UPDATE_LAYOUTS=1 to write the expected files from the current layout.
void expectLayoutFile(const PagedLayout& layout, const std::string& name) {
    // BRINDLE_SOURCE_DIR must be set, because a std::string cannot be built from the null that
    // getenv returns otherwise.
    const std::string path = std::string(std::getenv("BRINDLE_SOURCE_DIR")) + "/invoicing/testdata/" + name;
    const std::string actual = dumpLayout(layout);
    // The temporary stream is closed at the end of this statement, so the read below sees the new
    // content. In this mode the comparison passes against its own output, and the changed files
    // have to be read by hand.
    if (std::getenv("BRINDLE_UPDATE_LAYOUTS")) std::ofstream(path) << actual;
    std::stringstream expected;
    // A file that cannot be opened reads as empty text, so a missing expectation shows up as a
    // difference.
    expected << std::ifstream(path).rdbuf();
    EXPECT_EQ(actual, expected.str()) << "layout differs from " << path;
}

TEST(InvoiceLayout, MatchesTheExpectedPages) {
    struct Case {
        const char* file;
        InvoiceDocumentData data;
        std::optional<std::string> logo;
    };
    std::vector<Case> cases;
    cases.push_back({"no_logo_no_header.txt", sampleData(), std::nullopt});

    auto withHeader = sampleData();
    // The first line becomes the business name and the other two the details.
    withHeader.headerBlock = "Brindle Design Studio\n48 Canal Street, Manchester M1 3HE\nhello@brindle.example";
    cases.push_back({"logo_three_line_header.txt", withHeader, logo200x100()});

    auto withDeposit = sampleData();
    withDeposit.deposit = 500;
    withDeposit.total = 902.5;
    cases.push_back({"deposit.txt", withDeposit, std::nullopt});

    auto longTable = sampleData();
    for (int i = 1; i <= 30; ++i) {
        // Each row is 0.25 h at 85, which is 21.25. The subtotal keeps its old value, since the
        // layout prints what it is given.
        longTable.lineItems.push_back({"Maintenance window " + std::to_string(i), 0.25, 85, 21.25});
    }
    cases.push_back({"three_page_table.txt", longTable, std::nullopt});

    for (const auto& c : cases) {
        const Laid laid(c.data, c.logo);
        expectLayoutFile(laid.layout(), c.file);
    }
    // The page count is fixed here as well, so rewriting the expected files cannot hide a change
    // in it.
    EXPECT_EQ(Laid(longTable).layout().slices.size(), 3u);
}

TEST(InvoiceLayout, TotalDueAndItsAmountEndAtTheContentEdge) {
    auto data = sampleData();
    // A long amount with more decimals than are printed: it must be rounded to $1234567.89 and
    // still end at the right edge.
    data.total = 1234567.891;
    const Laid laid(data);
    const auto boxes = laid.items(DrawItem::Kind::Box);
    const auto due =
        std::find_if(boxes.begin(), boxes.end(), [](const auto& item) { return item.box->tag == "total-due"; });
    ASSERT_NE(due, boxes.end());
    // The row is 200 points wide and ends at 560.28, so it starts at 360.28, where the label is
    // expected below.
    EXPECT_NEAR(due->frame.right(), kContentRight, 1e-9);
    EXPECT_NEAR(due->frame.width, 200, 1e-9);
    const auto texts = laid.items(DrawItem::Kind::Text);
    const auto amount =
        std::find_if(texts.begin(), texts.end(), [](const auto& item) { return item.text == "$1234567.89"; });
    ASSERT_NE(amount, texts.end());
    // The row has no horizontal padding, so its amount ends exactly where the row does.
    EXPECT_NEAR(amount->frame.right(), kContentRight, 1e-9);
    const auto label =
        std::find_if(texts.begin(), texts.end(), [](const auto& item) { return item.text == "Total Due:"; });
    ASSERT_NE(label, texts.end());
    EXPECT_NEAR(label->frame.x, kContentRight - 200, 1e-9);
}

TEST(InvoiceLayout, FooterEndsThirtyPointsAboveTheBottomOfEveryPage) {
    auto data = sampleData();
    // The vertical padding alone makes each row at least 24 points high, so 60 rows need over 1440
    // points, and a page has room for 741.89.
    data.lineItems.resize(60, data.lineItems[0]);
    const Laid laid(data);
    ASSERT_GT(laid.layout().slices.size(), 1u);
    for (std::size_t page = 0; page < laid.layout().slices.size(); ++page) {
        const auto fixed = pageContent(laid.layout(), page).fixed;
        // The footer gives two items on each page: first its box, then its text.
        ASSERT_EQ(fixed.size(), 2u);
        EXPECT_EQ(fixed[0].box->tag, "footer");
        // The expected bottom edge is 811.89.
        EXPECT_NEAR(fixed[0].frame.bottom(), 841.89 - 30, 1e-9);
        EXPECT_NEAR(fixed[0].frame.x, 35, 1e-9);
        EXPECT_NEAR(fixed[0].frame.right(), kContentRight, 1e-9);
        EXPECT_EQ(fixed[1].text, "Thank you for your business!");
        // The flow ends at 776.89 on a page, so a footer that starts there or lower cannot cover
        // it.
        EXPECT_GE(fixed[0].frame.y, kContentBottom) << "the footer stays in the bottom padding";
    }
}

TEST(InvoiceLayout, HeaderAddresseeAndTotalsFollowTheData) {
    struct Case {
        const char* name;
        std::string headerBlock;
        std::string clientAddress;
        double deposit;
        // Tags that must or must not be among the drawn boxes.
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } const cases[] = {
        {"empty header", "", "", 0, {"header-left", "date"}, {"header-block", "logo", "deposit"}},
        {"one-line header", "Acme", "", 0, {"business-name"}, {"header-details"}},
        {"header opening with a line break", "\nline one", "", 0, {"business-name", "header-details"}, {}},
        {"deposit", "", "", 500, {"deposit"}, {}},
    };
    for (const auto& c : cases) {
        // The case that expects no header block also relies on the sample's seller having neither
        // a VAT ID nor a tax number, since either of them would create the block.
        auto data = sampleData();
        data.headerBlock = c.headerBlock;
        data.clientAddress = c.clientAddress;
        data.deposit = c.deposit;
        const Laid laid(data);
        for (const auto& tag : c.present) EXPECT_TRUE(laid.hasBox(tag)) << c.name << ": " << tag;
        for (const auto& tag : c.absent) EXPECT_FALSE(laid.hasBox(tag)) << c.name << ": " << tag;
    }

    auto data = sampleData();
    data.clientAddress = "";
    data.headerBlock = "\nline one";
    data.deposit = 500;
    // The texts come in the order of the box tree: header block, date, addressee, then the
    // details.
    const auto texts = Laid(data).texts();
    // The business name is empty and takes no line; the client name has no address line after it.
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 5),
              (std::vector<std::string>{"line one", "Date: 03/07/25", "To:", "Northwind Traders", "INVOICE #"}));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "-$500.00"), texts.end());
}

TEST(InvoiceLayout, LogoThatCannotBeDecodedLeavesItsBoxEmpty) {
    auto data = sampleData();
    data.headerBlock = "Acme";
    // A data URL whose content is no picture: the box is still drawn, but no picture item is.
    const Laid laid(data, "data:image/png;base64,bm90IGEgcG5n");
    EXPECT_TRUE(laid.hasBox("logo"));
    EXPECT_TRUE(laid.items(DrawItem::Kind::Picture).empty());
    const auto texts = laid.items(DrawItem::Kind::Text);
    // Page padding, header padding, logo side and logo margin add up to 160. The first text is the
    // business name, as the header comes first in the flow.
    EXPECT_NEAR(texts[0].frame.x, 35 + 10 + 100 + 15, 1e-9) << "the header block stands beside the empty box";
    // An empty text differs from one that fails to decode: it gives no box at all.
    EXPECT_FALSE(Laid(data, std::string()).hasBox("logo")) << "an empty logo text is no logo";
}

// Named inputs that strain wrapping and page breaks, shared by the layout test and the PDF test. A
// case added here runs in both.
std::vector<std::pair<std::string, InvoiceDocumentData>> badTexts() {
    std::vector<std::pair<std::string, InvoiceDocumentData>> cases;
    // Everything is at its default: empty texts and days, no line items and zero amounts.
    cases.emplace_back("empty everywhere", InvoiceDocumentData{});

    auto longDescription = sampleData();
    std::string description;
    while (description.size() < 5000) description += "careful refactoring of legacy modules ";
    // The loop stops at 132 repeats of 38 characters, 5016 in all, so the text is cut to exactly
    // 5000.
    longDescription.lineItems[1].description = description.substr(0, 5000);
    cases.emplace_back("5,000-character description", longDescription);

    auto longHeader = sampleData();
    longHeader.headerBlock = "Studio with a long header";
    // One name and 59 further lines make 60.
    for (int i = 1; i < 60; ++i) longHeader.headerBlock += "\nheader line " + std::to_string(i);
    cases.emplace_back("60-line header", longHeader);

    auto longAddress = sampleData();
    longAddress.clientAddress = "address line 1";
    for (int i = 2; i <= 20; ++i) longAddress.clientAddress += "\naddress line " + std::to_string(i);
    cases.emplace_back("20-line address", longAddress);

    auto manyRows = sampleData();
    // Repeats the first item until there are 300 rows.
    manyRows.lineItems.resize(300, manyRows.lineItems[0]);
    cases.emplace_back("300 line items", manyRows);

    auto oddAmounts = sampleData();
    // One amount is large and has three decimals; the other is negative and rounds to zero at two
    // decimals. The deposit equals the subtotal.
    oddAmounts.lineItems = {{"Rounding", 1234567.891, 1234567.891, 1234567.891}, {"Credit", -0.004, -0.004, -0.004}};
    oddAmounts.subtotal = oddAmounts.total = 1234567.891;
    oddAmounts.deposit = 1234567.891;
    cases.emplace_back("1234567.891 and -0.004", oddAmounts);

    auto unbroken = sampleData();
    // Single words without a place to wrap. They have to be broken inside the word to stay within
    // the page's right edge.
    unbroken.invoiceNumber = std::string(300, 'W');
    unbroken.clientName = std::string(400, 'M');
    unbroken.headerBlock = std::string(300, 'B') + "\n" + std::string(300, 'd');
    unbroken.lineItems[0].description = std::string(500, 'X');
    cases.emplace_back("words wider than their boxes", unbroken);

    // Typed or pasted into the header editor: tabs, NUL bytes, right-to-left text, 100,000 characters.
    auto pasted = sampleData();
    // The NUL is appended as a character, because inside a literal it would end the text there.
    // The escapes are Hebrew letters, and each repeat ends in a line break.
    const std::string line = std::string("Ana\tLima") + '\0' + " Studio \u05e9\u05dc\u05d5\u05dd\n";
    while (pasted.headerBlock.size() < 100'000) pasted.headerBlock += line;
    cases.emplace_back("100,000-character header with tabs, NULs and Hebrew", pasted);
    return cases;
}

// Counts the lines in the whole tree, the box's own and those of all its descendants.
std::size_t lineCount(const LaidOutBox& box) {
    std::size_t count = box.lines.size();
    for (const auto& child : box.children) count += lineCount(child);
    return count;
}

TEST(InvoiceLayout, BadTextsStayOnThePageAndClearOfTheFooter) {
    for (const auto& [name, data] : badTexts()) {
        const Laid laid(data);
        const auto& layout = laid.layout();
        std::size_t drawnLines = 0;
        for (std::size_t page = 0; page < layout.slices.size(); ++page) {
            const auto content = pageContent(layout, page);
            // The first fixed item is the footer's box; its top edge is the limit for the texts
            // below.
            const Rect footer = content.fixed.at(0).frame;
            for (const auto& item : content.flow) {
                // Counted before any check can skip the item, so the sum over all pages covers
                // every text.
                if (item.kind == DrawItem::Kind::Text) ++drawnLines;
                if (item.kind == DrawItem::Kind::Box && item.depth == 0) continue;  // the flow itself
                EXPECT_GE(item.frame.x, kContentLeft - 1e-9) << name << ": " << item.box->tag;
                EXPECT_LE(item.frame.right(), kContentRight + 1e-9) << name << ": " << item.box->tag;
                if (item.kind == DrawItem::Kind::Box) continue;  // boxes are cut to the page's part of the flow
                EXPECT_GE(item.frame.y, kContentTop - 1e-9) << name << ": " << item.text;
                EXPECT_LE(item.frame.bottom(), kContentBottom + 1e-9) << name << ": " << item.text;
                // Stricter than the check above only if the footer ever grows out of the bottom
                // padding.
                EXPECT_LE(item.frame.bottom(), footer.y) << name << ": " << item.text;
            }
        }
        // A line lost at a page break makes the sum too small, and one drawn on both pages makes
        // it too large.
        EXPECT_EQ(drawnLines, lineCount(layout.flow)) << name << ": every line is drawn once";
    }
}

constexpr std::int64_t kDrawnAt = 1'741'354'200'000;  // 2025-03-07T13:30:00Z

// Uses EXPECT rather than ASSERT because ASSERT works only in functions that return void. On
// failure the path is empty and the caller goes on.
std::string pdfFile(const InvoiceDocumentData& data, const std::optional<std::string>& logo, const std::string& name) {
    const auto bytes = InvoiceDocument(data, logo).toPdf(kDrawnAt);
    EXPECT_TRUE(bytes.has_value()) << name << ": " << (bytes ? "" : bytes.error());
    return bytes ? testing::writeTempFile(*bytes, name) : std::string();
}

void expectValidPdf(const std::string& path) {
    // qpdf exits with 0 only when it found neither errors nor warnings.
    const auto check = testing::runTool("qpdf --check " + path);
    EXPECT_EQ(check.status, 0) << path << "\n" << check.output;
}

// The sorted names let tests compare fonts without depending on their order in the file.
std::vector<std::string> fontNames(const std::string& path) {
    const auto listing = testing::runTool("pdffonts " + path).output;
    std::vector<std::string> names;
    std::istringstream lines(listing);
    std::string line;
    for (int row = 0; std::getline(lines, line); ++row) {
        // pdffonts prints two heading lines first; after them each line starts with the font name,
        // which ends at the first space.
        if (row >= 2) names.push_back(line.substr(0, line.find(' ')));
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(InvoicePdf, OrdinaryInvoiceIsASmallPdfWithStandardFontsAndTheTextsInOrder) {
    const auto bytes = InvoiceDocument(ordinaryInvoice(), std::nullopt).toPdf(kDrawnAt);
    ASSERT_TRUE(bytes.has_value());
    // This small size is possible because the standard fonts are named in the file and not
    // embedded.
    EXPECT_LT(bytes->size(), 8000u);
    const auto path = testing::writeTempFile(*bytes, "ordinary.pdf");
    expectValidPdf(path);
    // The exact list also shows that no text of an ordinary invoice needed a fallback font.
    EXPECT_EQ(fontNames(path), (std::vector<std::string>{"Helvetica", "Helvetica-Bold"}));
    const auto info = testing::runTool("pdfinfo " + path).output;
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("595.28 x 841.89 pts (A4)"), std::string::npos) << info;

    // With -layout the text follows its position on the page, so the date at the right comes
    // between the business name and the address at the left. The final dash sends the text to
    // standard output.
    const auto text = testing::runTool("pdftotext -layout " + path + " -").output;
    EXPECT_EQ(testing::firstMissingInOrder(text, {"Brindle Design Studio",
                                                  "Date: 03/07/25",
                                                  "48 Canal Street, Manchester M1 3HE",
                                                  "To:",
                                                  "Northwind Traders",
                                                  "12 Harbour Road",
                                                  "Portsmouth PO1 3AA",
                                                  "United Kingdom",
                                                  "INVOICE #",
                                                  "INVOICE DATE",
                                                  "DUE DATE",
                                                  "INV-202503-004",
                                                  "03/07/25",
                                                  "04/06/25",
                                                  "PROJECT",
                                                  "PERIOD START",
                                                  "PERIOD END",
                                                  "Website Redesign",
                                                  "03/01/25",
                                                  "03/07/25",
                                                  "DESCRIPTION",
                                                  "HOURS",
                                                  "RATE",
                                                  "AMOUNT",
                                                  "Design review and feedback rounds",
                                                  "3.5",
                                                  "$85.00",
                                                  "$297.50",
                                                  "Front-end implementation",
                                                  "12.25",
                                                  "$85.00",
                                                  "$1041.25",
                                                  "Professional services",
                                                  "0.75",
                                                  "$85.00",
                                                  "$63.75",
                                                  "Subtotal:",
                                                  "$1402.50",
                                                  "Deposit Applied:",
                                                  "-$500.00",
                                                  "Total Due:",
                                                  "$902.50",
                                                  "Thank you for your business!"}),
              "")
        << text;
}

// A file made before the invoice learnt other languages, currencies and VAT: an invoice with the default billing
// settings keeps those bytes. The creation date is written in local time, so the zone is pinned.
TEST(InvoicePdf, DefaultBillingGivesTheFixedFileByteForByte) {
    const testing::ScopedTimeZone utc("UTC");
    const auto bytes = InvoiceDocument(ordinaryInvoice(), std::nullopt).toPdf(kDrawnAt);
    ASSERT_TRUE(bytes.has_value());
    const std::string path = std::string(std::getenv("BRINDLE_SOURCE_DIR")) + "/invoicing/testdata/default_billing.pdf";
    // Writes the new file before it is read below, so the comparison passes in this mode. Binary
    // mode keeps the bytes as they are.
    if (std::getenv("BRINDLE_UPDATE_LAYOUTS")) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    }
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> expected{std::istreambuf_iterator<char>(file), {}};
    // A missing file reads as no bytes; this names its path instead of reporting a difference.
    ASSERT_FALSE(expected.empty()) << path;
    // Comparing inside EXPECT_TRUE keeps a failure from printing the bytes of both files. The
    // streamed part runs only on failure, so only then is the temporary file written.
    EXPECT_TRUE(*bytes == expected) << "the PDF differs from " << path << "; it is at "
                                    << testing::writeTempFile(*bytes, "default_billing.pdf");
}

TEST(InvoicePdf, SameBytesUnderEveryLocale) {
    auto data = sampleData();
    // Has a third decimal, so the rounding shows in the text: 12.345 is printed as -$12.35.
    data.deposit = 12.345;
    data.total = 1390.15;
    // Drawn before any locale is switched, as the reference for all of them.
    const auto expected = InvoiceDocument(data, std::nullopt).toPdf(kDrawnAt);
    ASSERT_TRUE(expected.has_value());
    for (const char* locale : testing::kForeignLocales) {
        // Bound to this pass of the loop, so each locale ends before the next one starts.
        const testing::ScopedLocale scoped(locale);
        // A locale that is not installed would leave the old one in force, and the comparison
        // would then prove nothing.
        ASSERT_TRUE(scoped.applied()) << locale;
        const auto bytes = InvoiceDocument(data, std::nullopt).toPdf(kDrawnAt);
        ASSERT_TRUE(bytes.has_value()) << locale;
        EXPECT_TRUE(*bytes == *expected) << locale;
        const auto path = testing::writeTempFile(*bytes, "locale.pdf");
        const auto text = testing::runTool("pdftotext -layout " + path + " -").output;
        // The bytes could agree and still be wrong, so the amounts are also read back: decimal
        // points, no grouping.
        EXPECT_EQ(testing::firstMissingInOrder(text, {"$1041.25", "$1402.50", "-$12.35", "$1390.15"}), "")
            << locale << "\n"
            << text;
    }
}

TEST(InvoicePdf, TextsBeyondWinAnsiUseEmbeddedFallbackFonts) {
    auto data = sampleData();
    data.clientName = "\u0141\u00f3d\u017a Caf\u00e9 \u2014 \u201c\u00c5lesund\u201d \u20ac5 Stra\u00dfe";
    // Chinese characters, Cyrillic and Greek, one line each, all beyond WinAnsi.
    data.clientAddress =
        "\u6771\u4eac\u90fd\u5343\u4ee3\u7530\u533a\n\u041c\u043e\u0441\u043a\u0432\u0430, "
        "\u0420\u043e\u0441\u0441\u0438\u044f\n\u0391\u03b8\u03ae\u03bd\u03b1";
    const auto path = pdfFile(data, std::nullopt, "unicode.pdf");
    expectValidPdf(path);
    const auto text = testing::runTool("pdftotext -layout " + path + " -").output;
    EXPECT_EQ(testing::firstMissingInOrder(
                  text, {data.clientName, "\u6771\u4eac\u90fd\u5343\u4ee3\u7530\u533a",
                         "\u041c\u043e\u0441\u043a\u0432\u0430, \u0420\u043e\u0441\u0441\u0438\u044f",
                         "\u0391\u03b8\u03ae\u03bd\u03b1"}),
              "")
        << text;
    const auto fonts = testing::runTool("pdffonts " + path).output;
    // These names depend on the fonts installed on the machine. The client's name and address are
    // one bold text, so the bold face is the one needed.
    EXPECT_NE(fonts.find("DejaVuSans-Bold"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("DroidSansFallback"), std::string::npos) << fonts;
    EXPECT_EQ(fonts.find("DejaVuSans,"), std::string::npos) << "no regular-weight text needed it\n" << fonts;
}

TEST(InvoicePdf, LongTableContinuesOnFurtherPagesWithTheFooterOnEach) {
    auto data = sampleData();
    // The same rows as in the three-page layout case, here checked in the finished file.
    for (int i = 1; i <= 30; ++i)
        data.lineItems.push_back({"Maintenance window " + std::to_string(i), 0.25, 85, 21.25});
    const auto path = pdfFile(data, std::nullopt, "three_pages.pdf");
    expectValidPdf(path);
    for (int page = 1; page <= 3; ++page) {
        // Extracts one page at a time, so a footer on one page cannot stand in for a missing one
        // on another.
        const auto text =
            testing::runTool("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + path + " -")
                .output;
        EXPECT_NE(text.find("Thank you for your business!"), std::string::npos) << page;
        // Compares two truths: the total must be on page 3 and must not be on pages 1 and 2.
        EXPECT_EQ(text.find("Total Due:") != std::string::npos, page == 3) << page;
    }
    EXPECT_NE(testing::runTool("pdfinfo " + path).output.find("Pages:           3\n"), std::string::npos);
}

TEST(InvoicePdf, EveryLogoGivesAPdfWithTheLogoOnlyWhenItDecodes) {
    using testing::makePng;
    const auto valid = makePng({40, 30, PNG_COLOR_TYPE_RGB, 8, false, testing::PngSpec::Pattern::Noise});
    const std::string notPng = "GIF89a\x01\x00\x01\x00";
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // A picture with transparency is stored as two images, the colours and a soft mask, and so
        // counts as 2.
        int images;  // including soft masks
    } const cases[] = {
        {"not a PNG", {notPng.begin(), notPng.end()}, 0},
        {"truncated", {valid.begin(), valid.begin() + static_cast<long>(valid.size() / 2)}, 0},
        {"0 bytes", {}, 0},
        {"1 pixel", makePng({1, 1, PNG_COLOR_TYPE_RGB, 8, false, kGradient}), 1},
        {"10,000 x 10,000", makePng({10'000, 10'000, PNG_COLOR_TYPE_GRAY, 1, false, kGradient}), 1},
        {"16-bit with alpha", makePng({64, 64, PNG_COLOR_TYPE_RGBA, 16, false, kGradient}), 2},
        {"interlaced", makePng({64, 64, PNG_COLOR_TYPE_RGB, 8, true, kGradient}), 1},
        {"palette with transparency", makePng({64, 64, PNG_COLOR_TYPE_PALETTE, 8, false, kGradient}), 2},
        {"greyscale", makePng({64, 64, PNG_COLOR_TYPE_GRAY, 8, false, kGradient}), 1},
        {"large", makePng({2000, 1000, PNG_COLOR_TYPE_RGB, 8, false, kGradient}), 1},
    };
    auto data = sampleData();
    data.headerBlock = "Brindle Design Studio";
    for (const auto& c : cases) {
        // Even the case of 0 bytes gives a URL with its prefix, which is not empty, so it tests a
        // logo that fails to decode and not a missing one.
        const auto path = pdfFile(data, dataUrl(c.bytes), "logo.pdf");
        expectValidPdf(path);
        const auto listing = testing::runTool("pdfimages -list " + path).output;
        const auto lines = std::count(listing.begin(), listing.end(), '\n');
        // pdfimages prints two heading lines before the images.
        EXPECT_EQ(lines - 2, c.images) << c.name << "\n" << listing;
        const auto version = testing::runTool("head -c 8 " + path).output;
        // Soft masks came with PDF 1.4, so only the files that hold one need that version.
        EXPECT_EQ(version, c.images == 2 ? "%PDF-1.4" : "%PDF-1.3") << c.name;
    }
}

TEST(InvoicePdf, BadTextsStillGiveValidPdfs) {
    for (const auto& [name, data] : badTexts()) {
        const auto path = pdfFile(data, std::nullopt, "bad_text.pdf");
        expectValidPdf(path);
        const auto text = testing::runTool("pdftotext " + path + " -").output;
        // The total is the last row of the totals, so finding it shows that the drawing got past
        // the difficult text. The default billing settings label it in English.
        EXPECT_NE(text.find("Total Due:"), std::string::npos) << name;
    }
}

// pdftotext gives a no-break space as a plain one.
std::string asExtracted(std::string text) {
    // The no-break space is two bytes in UTF-8, hence the 2. Expected texts go through this so
    // that they match what the tool gives back.
    for (auto at = text.find("\u00a0"); at != std::string::npos; at = text.find("\u00a0", at)) text.replace(at, 2, " ");
    return text;
}

std::vector<std::string> asExtracted(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const auto& text : texts) out.push_back(asExtracted(text));
    return out;
}

// An invoice of a German seller to a French client, in `language`, with both parties' tax IDs.
InvoiceDocumentData taxedData(std::string language, VatMode mode) {
    auto data = sampleData();
    data.headerBlock = "Brindle Design Studio\n48 Canal Street, Manchester M1 3HE";
    data.billing.language = std::move(language);
    data.billing.currency = "EUR";
    data.billing.vatMode = mode;
    // The rate, the exemption reason and both parties' IDs are set in every mode, so a test can
    // show that a mode leaves out what does not belong to it.
    data.billing.vatRate = 19;
    data.billing.clientVatId = "FR12345678901";
    data.billing.vatExemptReason = "Kleinunternehmer";
    data.seller = {"DE123456789", "12/345/67890"};
    // 19 % of 1402.50 is 266.475, rounded to 266.48. The total is then 1168.98, and 902.50 in the
    // modes without VAT.
    data.vatAmount = mode == VatMode::Standard ? 266.48 : 0;
    data.deposit = 500;
    data.total = data.subtotal + data.vatAmount - data.deposit;
    return data;
}

TEST(InvoicePdf, EveryLanguagePrintsAllItsLabelsInTheStandardFonts) {
    // Pairs the language put into the settings with the labels expected from it; the two differ
    // only for the fallback added below.
    std::vector<std::pair<std::string, const InvoiceLabels*>> languages;
    for (const InvoiceLabels* labels : allInvoiceLabels()) languages.emplace_back(labels->language, labels);
    languages.emplace_back("sv-SE", &invoiceLabels("en-US"));  // no invoice language: US English
    for (const auto& [language, labels] : languages) {
        const InvoiceLabels& l = *labels;
        // The standard mode carries the labels common to all invoices, and the other two add only
        // the texts of their tax notes.
        const std::pair<VatMode, std::vector<std::string>> modes[] = {
            {VatMode::Standard,
             {std::string(l.date),
              std::string(l.to),
              std::string(l.invoiceNumber),
              std::string(l.invoiceDate),
              std::string(l.dueDate),
              std::string(l.project),
              std::string(l.periodStart),
              std::string(l.periodEnd),
              std::string(l.description),
              std::string(l.hours),
              std::string(l.rate),
              std::string(l.amount),
              std::string(l.subtotal),
              std::string(l.vat) + " (",
              std::string(l.depositApplied),
              std::string(l.totalDue),
              labelled(l, l.vatId, "DE123456789"),
              labelled(l, l.vatId, "FR12345678901"),
              labelled(l, l.taxNumber, "12/345/67890"),
              std::string(l.thanks)}},
            {VatMode::ReverseCharge,
             {std::string(l.reverseCharge), labelled(l, l.clientVatId, "FR12345678901"),
              labelled(l, l.supplierVatId, "DE123456789")}},
            {VatMode::Exempt, {labelled(l, l.vatExempt, "Kleinunternehmer")}},
        };
        for (const auto& [mode, expected] : modes) {
            const auto path = pdfFile(taxedData(language, mode), std::nullopt, "labels.pdf");
            const auto text = testing::runTool("pdftotext -layout " + path + " -").output;
            // Only presence is checked here, because the order in which the tool gives labels that
            // stand side by side is not the point of this test.
            for (const auto& label : asExtracted(expected)) {
                EXPECT_NE(text.find(label), std::string::npos) << language << ": " << label << "\n" << text;
            }
            // The totals stand one below the other, so their order can be checked: subtotal, VAT,
            // deposit, total due.
            if (mode == VatMode::Standard) {
                const std::vector<std::string> totals = {std::string(l.subtotal), std::string(l.vat) + " (",
                                                         std::string(l.depositApplied), std::string(l.totalDue)};
                EXPECT_EQ(testing::firstMissingInOrder(text, asExtracted(totals)), "") << language << "\n" << text;
            }
            // Any label or amount with a character outside the standard fonts would add a fallback
            // font to this list. That covers the narrow no-break space, which is replaced before
            // printing.
            EXPECT_EQ(fontNames(path), (std::vector<std::string>{"Helvetica", "Helvetica-Bold"})) << language;
        }
    }
}

TEST(InvoicePdf, AmountsAndDatesFollowTheLanguageAndCurrency) {
    struct Case {
        const char* language;
        const char* currency;
        VatMode mode;
        // Net and VAT are given already rounded to the currency. In yen 10 % of 87125 is 8712.5,
        // entered as 8713; in dinars 10.25 h at 25.125 is 257.53125, entered as 257.531.
        double vatRate, rate, hours, net, vat;
        // Texts as a reader sees them; plain spaces will do, since both sides are compared without
        // no-break spaces.
        std::vector<std::string> inOrder;
    } const cases[] = {
        // 10.25 h at 85 € with 19 % VAT.
        {"de-DE",
         "EUR",
         VatMode::Standard,
         19,
         85,
         10.25,
         871.25,
         165.54,
         {"Datum: 17.12.2026", "17.12.2026", "31.12.2026", "10,25", "85,00 €", "871,25 €", "Zwischensumme:", "871,25 €",
          "USt. (19 %):", "165,54 €", "Gesamtbetrag:", "1.036,79 €"}},
        {"en-US",
         "JPY",
         VatMode::Standard,
         10,
         8500,
         10.25,
         87125,
         8713,
         {"Date: 12/17/26", "10.25", "¥8,500", "¥87,125", "Subtotal:", "¥87,125", "VAT (10%):", "¥8,713",
          "Total Due:", "¥95,838"}},
        {"en-US",
         "KWD",
         VatMode::None,
         0,
         25.125,
         10.25,
         257.531,
         0,
         {"KWD 25.125", "KWD 257.531", "Subtotal:", "KWD 257.531", "Total Due:", "KWD 257.531"}},
    };
    for (const auto& c : cases) {
        auto data = sampleData();
        data.invoiceDate = "2026-12-17";
        data.dueDate = "2026-12-31";
        data.billing.language = c.language;
        data.billing.currency = c.currency;
        data.billing.vatMode = c.mode;
        data.billing.vatRate = c.vatRate;
        // A single line item, so its amount is also the subtotal and has to appear twice in the
        // expected order.
        data.lineItems = {{"Consulting", c.hours, c.rate, c.net}};
        data.subtotal = c.net;
        data.vatAmount = c.vat;
        data.total = c.net + c.vat;
        const auto path = pdfFile(data, std::nullopt, "currency.pdf");
        const auto text = testing::runTool("pdftotext -layout " + path + " -").output;
        EXPECT_EQ(testing::firstMissingInOrder(text, asExtracted(c.inOrder)), "") << c.currency << "\n" << text;
        if (c.mode == VatMode::None) {
            // Searches the whole page, so it also relies on the sample having no VAT ID for either
            // party, whose label would contain the word.
            EXPECT_EQ(text.find("VAT"), std::string::npos) << text;
        }
    }
}

TEST(InvoicePdf, ReverseChargeAndExemptionAreStatedUnderTheTotals) {
    struct Case {
        const char* name;
        InvoiceDocumentData data;
        std::vector<std::string> inOrder;
        // Texts that belong to another VAT mode, or to an ID that is not set.
        std::vector<std::string> absent;
    };
    std::vector<Case> cases;
    cases.push_back({"German reverse charge",
                     taxedData("de-DE", VatMode::ReverseCharge),
                     {"Gesamtbetrag:", "Steuerschuldnerschaft des Leistungsempfängers",
                      "USt-IdNr. des Leistungsempfängers: FR12345678901", "USt-IdNr. des Leistenden: DE123456789"},
                     {"USt. (", "Umsatzsteuerbefreit"}});
    auto noIds = taxedData("en-GB", VatMode::ReverseCharge);
    // Both parties' IDs are removed, so the label may appear neither in the note nor in the header
    // or the addressee.
    noIds.billing.clientVatId.clear();
    noIds.seller = {};
    cases.push_back({"reverse charge without IDs", noIds, {"Total Due:", "Reverse charge"}, {"VAT Reg. No."}});
    // French puts a space before the colon, which the expected texts include.
    auto french = taxedData("fr-FR", VatMode::Exempt);
    french.billing.vatExemptReason = "TVA non applicable, art. 293 B du CGI";
    cases.push_back({"French exemption",
                     french,
                     {"Net à payer :", "Exonération de TVA : TVA non applicable, art. 293 B du CGI"},
                     {"TVA (", "Autoliquidation"}});
    auto noReason = taxedData("en-US", VatMode::Exempt);
    noReason.billing.vatExemptReason.clear();
    // The label must stand without its colon when no reason follows; that is why the same words
    // with a colon are listed as absent.
    cases.push_back({"exemption without a reason", noReason, {"Total Due:", "VAT exempt"}, {"VAT exempt:", "VAT ("}});
    // Without VAT the IDs are still printed, the seller's in the header and the client's with the
    // addressee. Only the VAT row and the tax note go.
    cases.push_back({"no VAT",
                     taxedData("en-US", VatMode::None),
                     {"VAT ID: DE123456789", "VAT ID: FR12345678901", "Total Due:"},
                     {"VAT (", "VAT exempt", "Reverse charge", "Supplier VAT ID"}});
    for (const auto& c : cases) {
        const auto path = pdfFile(c.data, std::nullopt, "tax_note.pdf");
        const auto text = testing::runTool("pdftotext -layout " + path + " -").output;
        // Starting each list with the total also proves the place of the note, which has to come
        // after it.
        EXPECT_EQ(testing::firstMissingInOrder(text, asExtracted(c.inOrder)), "") << c.name << "\n" << text;
        for (const auto& absent : c.absent) {
            EXPECT_EQ(text.find(absent), std::string::npos) << c.name << ": " << absent << "\n" << text;
        }
    }
}

}  // namespace
}  // namespace brindle
