/*
 * Renders small pages and a sample invoice to real PDF bytes, then inspects them by searching the
 * bytes or by running tools such as pdffonts, pdftotext and qpdf. render() measures with the
 * document's fonts and calls layOutPages itself, while renderInvoice() goes through
 * PdfDocument::layOut with a finder of the test's choice, which covers the lookup of fonts in
 * advance. The font tests rely on fonts installed under /usr/share/fonts. Where a test needs a
 * known set of fonts, a FontConfiguration has to be in force before the finder's first lookup.
 */
#include "invoicing/pdf_document.hpp"

#include "invoicing/invoice_document.hpp"
#include "invoicing/png_decoder.hpp"
#include "invoicing/testing/pdf_tools.hpp"
#include "invoicing/testing/sample_invoice.hpp"

#include "core/testing/fakes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace brindle {
namespace {

using testing::ScopedTimeZone;

// The padding of 20 on a page of 200 by 200 leaves 160 by 160 for the single text box. Tests
// change the returned spec when they need other content.
PageSpec pageWithText(std::string text, double size = 12) {
    PageSpec spec;
    spec.width = 200;
    spec.height = 200;
    spec.padding = allSides(20);
    Box box;
    box.tag = "text";
    box.text = TextContent{std::move(text), {FontWeight::Regular, size, {}, 1.2, TextAlign::Left}};
    spec.flow.children.push_back(std::move(box));
    return spec;
}

// An error from creating, drawing or saving is passed on unchanged, so a test can expect a failure
// as well as bytes. The default moment is fixed, which keeps the clock out of the output.
std::expected<std::vector<std::uint8_t>, std::string> render(const PageSpec& spec, std::int64_t creationMs = 0) {
    auto pdf = PdfDocument::create();
    if (!pdf) return std::unexpected(pdf.error());
    const auto layout = layOutPages(spec, pdf->measure());
    if (auto drawn = pdf->draw(layout); !drawn) return std::unexpected(drawn.error());
    return pdf->save(creationMs);
}

// Built from iterators, so zero bytes within the PDF do not cut the text short and a search covers
// the whole file.
std::string asText(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST(PdfDocument, CreationDateIsTheMomentDrawnInLocalTimeAndNoOtherInfoIsSet) {
    constexpr std::int64_t drawnAt = 1'741'354'200'000;  // 2025-03-07T13:30:00Z
    // The UTC row ends in Z00'00' where pdfDateText would stop at the Z: save() hands libharu zero
    // hours and minutes, and libharu prints them.
    struct Case {
        const char* zone;
        const char* date;
    } const cases[] = {
        {"Europe/Berlin", "/CreationDate (D:20250307143000+01'00')"},
        {"America/New_York", "/CreationDate (D:20250307083000-05'00')"},
        {"Asia/Kolkata", "/CreationDate (D:20250307190000+05'30')"},
        {"UTC", "/CreationDate (D:20250307133000Z00'00')"},
    };
    for (const auto& c : cases) {
        // Must precede render(), because save() reads the process's zone.
        ScopedTimeZone zone(c.zone);
        const auto bytes = render(pageWithText("Invoice"), drawnAt);
        ASSERT_TRUE(bytes.has_value());
        const auto text = asText(*bytes);
        EXPECT_NE(text.find(c.date), std::string::npos) << c.zone;
        // Compression applies to streams and not to the Info dictionary, so its keys would be
        // readable in the raw bytes if they were set.
        for (const char* key : {"/Title", "/Author", "/Subject", "/Keywords"}) {
            EXPECT_EQ(text.find(key), std::string::npos) << key;
        }
        EXPECT_NE(text.find("/FlateDecode"), std::string::npos);
        EXPECT_EQ(text.find("Invoice"), std::string::npos) << "page content is compressed";
    }
}

TEST(PdfDocument, MeasuresWithTheFontThatDrawsEachCharacter) {
    auto pdf = PdfDocument::create();
    ASSERT_TRUE(pdf.has_value());
    const TextMeasure& measure = pdf->measure();
    // Advances are in thousandths of the font size: at size 12 a regular A takes 8.004.
    EXPECT_EQ(measure.advance(U'A', FontWeight::Regular), 667);
    EXPECT_EQ(measure.advance(U'A', FontWeight::Bold), 722);
    EXPECT_EQ(measure.advance(0x20AC, FontWeight::Regular), 556);  // € in Helvetica
    EXPECT_EQ(measure.advance(0x141, FontWeight::Regular), 562);   // Ł in DejaVu Sans: 1151 of 2048 units
    EXPECT_EQ(measure.advance(0x6771, FontWeight::Bold), 1000);    // 東 in Droid Sans Fallback
    // A character that no font code can reach is drawn as a question mark, so it has to be
    // measured as one, or the layout and the drawing would disagree.
    EXPECT_EQ(measure.advance(0x1F600, FontWeight::Regular), measure.advance(U'?', FontWeight::Regular));
}

// The fonts of a PDF as pdffonts lists them, without subset prefixes and style suffixes.
std::vector<std::string> fontFamilies(const std::string& path) {
    std::istringstream lines(testing::runTool("pdffonts " + path).output);
    std::vector<std::string> names;
    std::string line;
    for (int row = 0; std::getline(lines, line); ++row) {
        // pdffonts starts its table with a heading and a row of dashes.
        if (row < 2) continue;
        std::string name = line.substr(0, line.find(' '));
        // A subset font is listed with a tag and a plus sign before its name:
        // ABCDEF+DejaVuSans,Bold ends up as DejaVuSans.
        if (const auto plus = name.find('+'); plus != std::string::npos) name.erase(0, plus + 1);
        names.push_back(name.substr(0, name.find(',')));
    }
    // Sorting makes the result independent of the order in which fonts are embedded. Duplicates
    // stay, so a font embedded twice would fail the comparison.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PdfDocument, EmbedsAFallbackFontOnlyForCharactersOutsideWinAnsi) {
    // The expected fonts are in the sorted order of fontFamilies. Łódź needs two of them, since ó
    // and d are in WinAnsi and stay in Helvetica, while Ł and ź come from the fallback font.
    struct Case {
        const char* text;
        std::vector<std::string> fonts;
        const char* extracted;
    } const cases[] = {
        {"Caf\u00e9 \u20ac \u2014 \u201cStra\u00dfe\u201d",
         {"Helvetica"},
         "Caf\u00e9 \u20ac \u2014 \u201cStra\u00dfe\u201d"},
        {"\u0141\u00f3d\u017a", {"DejaVuSans", "Helvetica"}, "\u0141\u00f3d\u017a"},
        {"\u6771\u4eac", {"DroidSansFallback"}, "\u6771\u4eac"},
        // Beyond the 16-bit codes of the fonts; a malformed byte shows as the replacement character.
        {"smile \U0001F600 \xFF", {"DejaVuSans", "Helvetica"}, "smile ? \uFFFD"},
    };
    for (const auto& c : cases) {
        const auto bytes = render(pageWithText(c.text));
        ASSERT_TRUE(bytes.has_value()) << c.text;
        const auto path = testing::writeTempFile(*bytes, "fonts.pdf");
        EXPECT_EQ(fontFamilies(path), c.fonts) << c.text;
        // The dash sends the extracted text to standard output, where runTool can pick it up.
        const auto text = testing::runTool("pdftotext " + path + " -");
        EXPECT_NE(text.output.find(c.extracted), std::string::npos) << c.text << "\n" << text.output;
        EXPECT_EQ(text.output.find("Warning"), std::string::npos) << text.output;
    }
}

// An invoice whose client and work are named in characters beyond WinAnsi, in bold and regular text.
InvoiceDocumentData invoiceBeyondWinAnsi() {
    InvoiceDocumentData data = testing::sampleInvoice();
    data.clientName = "\u0141\u00f3d\u017a \u03a9 \u6f22\u5b57";  // Łódź Ω 漢字
    // Repeats the client's name, so that the bold and the regular text ask for the same characters
    // beyond WinAnsi and their lookups differ by weight alone.
    data.lineItems = {{"\u0141\u00f3d\u017a \u03a9 \u6f22\u5b57", 2, 85, 170}};
    // Kept in step with the single line item: 2 times 85 is 170.
    data.subtotal = data.total = 170;
    return data;
}

std::expected<std::vector<std::uint8_t>, std::string> renderInvoice(const InvoiceDocumentData& data,
                                                                    FontFinder& fonts) {
    const InvoiceDocument document(data, std::nullopt);
    auto pdf = PdfDocument::create(fonts);
    if (!pdf) return std::unexpected(pdf.error());
    // layOut refuses a temporary spec, so page() has to refer to something that lasts. `document`
    // stays in scope until the pages are drawn.
    const auto layout = pdf->layOut(document.page());
    if (auto drawn = pdf->draw(layout); !drawn) return std::unexpected(drawn.error());
    return pdf->save(0);
}

// A fontconfig configuration of its own, in a fresh folder: one folder of fonts and a cache. A finder
// made while it is in force reads it at its first lookup.
class FontConfiguration {
public:
    explicit FontConfiguration(const std::string& name) : folder_(::testing::TempDir() + name + "-fontconfig") {
        // Fonts or a cache left by an earlier run under the same name would change what the finder
        // sees.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(fonts());
        std::ofstream(folder_ + "/fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << fonts()
                                               << "</dir><cachedir>" << folder_ << "/cache</cachedir></fontconfig>\n";
        // Copied into a string, because the pointer from getenv may not survive the setenv that
        // follows.
        if (const char* current = std::getenv("FONTCONFIG_FILE")) previous_ = current;
        ::setenv("FONTCONFIG_FILE", (folder_ + "/fonts.conf").c_str(), 1);
    }
    // A variable that was not set before is removed again, not left behind as an empty one.
    ~FontConfiguration() {
        if (previous_) {
            ::setenv("FONTCONFIG_FILE", previous_->c_str(), 1);
        } else {
            ::unsetenv("FONTCONFIG_FILE");
        }
    }
    [[nodiscard]] std::string fonts() const { return folder_ + "/fonts"; }

private:
    std::string folder_;
    std::optional<std::string> previous_;
};

// The tests that copy this file need it installed; copy_file throws when it is missing.
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(PdfDocument, AFontFileThatCannotBeReadIsPassedOverAndItsCharactersPrintAsQuestionMarks) {
    // Each case spoils the only font after fontconfig has listed it, as a file changed or removed
    // while the program runs would be.
    struct Case {
        const char* name;
        // Null in the case where no font is ever put into the folder.
        std::function<void(const std::string& path)> spoil;
    } const cases[] = {
        {"truncated", [](const std::string& path) { std::filesystem::resize_file(path, 40'000); }},
        {"cut short",
         [](const std::string& path) { std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2); }},
        {"not a font", [](const std::string& path) { std::ofstream(path) << "not a font\n"; }},
        // A TrueType header whose one table is none that libharu needs: libharu itself turns it down.
        {"no font tables",
         [](const std::string& path) {
             // The length is given explicitly, because the literal is full of zero bytes and
             // writing it as a C string would stop at the first.
             std::ofstream(path, std::ios::binary).write("\0\1\0\0\0\1\0\0\0\0\0\0none\0\0\0\0\0\0\0\0\0\0\0\x1c", 28);
         }},
        {"removed", [](const std::string& path) { std::filesystem::remove(path); }},
        {"no font at all", nullptr},
    };
    for (const auto& c : cases) {
        const FontConfiguration configuration(std::string("spoilt-") + c.name);
        FontFinder fonts;
        const std::string font = configuration.fonts() + "/DejaVuSans.ttf";
        if (c.spoil) {
            std::filesystem::copy_file(kDejaVuSans, font);
            // Makes the finder list the font while the file is still good, so the later rendering
            // is offered a path whose content has changed. Bold is asked for although only the
            // regular font is there, and the finder still offers it.
            const auto listed = fonts.covering({0x141}, FontWeight::Bold);
            ASSERT_EQ(listed.size(), 1u) << c.name;
            EXPECT_EQ(listed[0].path, font) << c.name;
            c.spoil(font);
        }
        const auto bytes = renderInvoice(invoiceBeyondWinAnsi(), fonts);
        ASSERT_TRUE(bytes.has_value()) << c.name << ": " << bytes.error();
        const auto path = testing::writeTempFile(*bytes, "spoilt.pdf");
        // qpdf exits with 0 only if it finds neither errors nor warnings, so the fonts that were
        // passed over must not have left broken objects behind.
        const auto check = testing::runTool("qpdf --check " + path);
        EXPECT_EQ(check.status, 0) << c.name << "\n" << check.output;
        // The spoilt font must not appear in the file at all, not even as an unused entry.
        EXPECT_EQ(fontFamilies(path), (std::vector<std::string>{"Helvetica", "Helvetica-Bold"})) << c.name;
        const auto text = testing::runTool("pdftotext " + path + " -").output;
        // Łódź Ω 漢字 with one question mark for each character that has no font: Ł, ź, Ω and the
        // two ideographs are replaced, while ó and d remain.
        EXPECT_NE(text.find("?\u00f3d? ? ??"), std::string::npos) << c.name << "\n" << text;
        // The invoice number shows that the rest of the page was drawn as well.
        EXPECT_NE(text.find("INV-202503-004"), std::string::npos) << c.name << "\n" << text;
    }
}

TEST(PdfDocument, CharactersBeyondWinAnsiAreDrawnWithTheFontsFound) {
    FontFinder fonts;
    const auto bytes = renderInvoice(invoiceBeyondWinAnsi(), fonts);
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    const auto path = testing::writeTempFile(*bytes, "found.pdf");
    EXPECT_EQ(testing::runTool("qpdf --check " + path).status, 0);
    // Droid Sans Fallback, which has no bold, is embedded once for both weights.
    EXPECT_EQ(fontFamilies(path), (std::vector<std::string>{"DejaVuSans", "DejaVuSans-Bold", "DroidSansFallback",
                                                            "Helvetica", "Helvetica-Bold"}));
    // Finding the right families is not enough: the extracted text also shows that the codes in
    // the file map back to the original characters.
    const auto text = testing::runTool("pdftotext " + path + " -").output;
    EXPECT_NE(text.find("\u0141\u00f3d\u017a \u03a9 \u6f22\u5b57"), std::string::npos) << text;
    // A question mark would mean that some character found no font; the rest of the invoice must
    // contain none for this to hold.
    EXPECT_EQ(text.find('?'), std::string::npos) << text;
}

TEST(PdfDocument, LooksFontsUpOncePerSetOfCharactersAndNeverForWinAnsiText) {
    FontFinder fonts;
    InvoiceDocumentData winAnsi = testing::sampleInvoice();
    // Each of these characters lies outside ASCII but inside WinAnsi, so the standard fonts cover
    // the invoice and the finder is not asked.
    winAnsi.clientName = "Caf\u00e9 Stra\u00dfe \u2014 \u20ac";
    ASSERT_TRUE(renderInvoice(winAnsi, fonts).has_value());
    EXPECT_EQ(fonts.lookups(), 0u);
    // Each invoice gets a PdfDocument of its own and they share only the finder, so the answers
    // that save the second pair of lookups must be kept there.
    for (int invoice = 0; invoice < 2; ++invoice) ASSERT_TRUE(renderInvoice(invoiceBeyondWinAnsi(), fonts).has_value());
    EXPECT_EQ(fonts.lookups(), 2u) << "one lookup per weight, and the second invoice's answers kept";
}

constexpr const char* kLiberation = "/usr/share/fonts/truetype/liberation2/";

// Which installed fonts may stand in for Helvetica and Helvetica-Bold in a file that embeds every font: the
// upright ones of the right weight whose widths are Helvetica's, whatever fontconfig offers for the name.
TEST(PdfDocument, EmbedsTheStandardFontsOnlyAsUprightFontsOfTheirWidths) {
    const std::string dejaVu = "/usr/share/fonts/truetype/dejavu/";
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string refusedFor;  // empty when the fonts are embedded
    } const cases[] = {
        {"no fonts", {}, "Helvetica"},
        {"look-alikes of other widths", {dejaVu + "DejaVuSans.ttf", dejaVu + "DejaVuSans-Bold.ttf"}, "Helvetica"},
        {"no bold", {std::string(kLiberation) + "LiberationSans-Regular.ttf"}, "Helvetica-Bold"},
        {"italics of the same widths",
         {std::string(kLiberation) + "LiberationSans-Italic.ttf",
          std::string(kLiberation) + "LiberationSans-BoldItalic.ttf"},
         "Helvetica"},
        {"both weights among others",
         {std::string(kLiberation) + "LiberationSans-Italic.ttf",
          std::string(kLiberation) + "LiberationSans-Regular.ttf", std::string(kLiberation) + "LiberationSans-Bold.ttf",
          dejaVu + "DejaVuSans.ttf"},
         ""},
    };
    for (const auto& c : cases) {
        const FontConfiguration configuration(std::string("stand-in-") + c.name);
        for (const auto& file : c.files) {
            // Keeps the file's own name, so the folder holds exactly the fonts listed for the
            // case.
            std::filesystem::copy_file(file,
                                       configuration.fonts() + "/" + std::filesystem::path(file).filename().string());
        }
        FontFinder fonts;
        auto pdf = PdfDocument::create(fonts);
        ASSERT_TRUE(pdf.has_value()) << c.name;
        const auto embedded = pdf->embedStandardFonts();
        if (!c.refusedFor.empty()) {
            ASSERT_FALSE(embedded.has_value()) << c.name;
            EXPECT_EQ(embedded.error(), "No installed font can be embedded in place of " + c.refusedFor +
                                            " (for example Liberation Sans); an e-invoice needs every font embedded.")
                << c.name;
            continue;
        }
        ASSERT_TRUE(embedded.has_value()) << c.name << ": " << embedded.error();
        PageSpec spec = pageWithText("Plain and \u00b1 5 \u00b5m");
        Box bold = spec.flow.children[0];
        bold.text->style.weight = FontWeight::Bold;
        spec.flow.children.push_back(bold);
        // Laid out after the fonts were embedded, so the lines are measured with the widths that
        // will be drawn.
        const auto layout = pdf->layOut(spec);
        ASSERT_TRUE(pdf->draw(layout).has_value()) << c.name;
        const auto bytes = pdf->save(0);
        ASSERT_TRUE(bytes.has_value()) << c.name;
        const auto path = testing::writeTempFile(*bytes, "stand-in.pdf");
        EXPECT_EQ(testing::runTool("qpdf --check " + path).status, 0) << c.name;
        EXPECT_EQ(fontFamilies(path), (std::vector<std::string>{"LiberationSans", "LiberationSans-Bold"})) << c.name;
        const auto text = testing::runTool("pdftotext " + path + " -").output;
        EXPECT_NE(text.find("Plain and \u00b1 5 \u00b5m"), std::string::npos) << text;
    }
}

// The layout keeps Helvetica's widths, except for the few characters whose width the embedded font does not share.
TEST(PdfDocument, MeasuresEmbeddedStandInsByHelveticasWidthsWhereTheyAgree) {
    const FontConfiguration configuration("stand-in-widths");
    for (const char* file : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"}) {
        std::filesystem::copy_file(std::string(kLiberation) + file, configuration.fonts() + "/" + file);
    }
    FontFinder fonts;
    auto pdf = PdfDocument::create(fonts);
    ASSERT_TRUE(pdf.has_value());
    // Taken once before embedding and used again after it, so the test also shows that the switch
    // reaches a reference already handed out.
    const TextMeasure& measure = pdf->measure();
    struct Case {
        char32_t character;
        FontWeight weight;
        // Both widths are in thousandths of the font size. For ± the width drops from 584 to 548,
        // so a line that holds it can come out shorter once the fonts are embedded.
        double standard;
        double embedded;
    } const cases[] = {
        {U'A', FontWeight::Regular, 667, 667},  // 666.5 in Liberation Sans: within a thousandth
        {U' ', FontWeight::Regular, 278, 278},   {U'W', FontWeight::Bold, 944, 944},
        {0x20AC, FontWeight::Regular, 556, 556},  // €
        {0xB1, FontWeight::Regular, 584, 548},    // ±
        {0xB5, FontWeight::Bold, 611, 576},       // µ
    };
    for (const auto& c : cases)
        EXPECT_EQ(measure.advance(c.character, c.weight), c.standard) << static_cast<std::uint32_t>(c.character);
    ASSERT_TRUE(pdf->embedStandardFonts().has_value());
    for (const auto& c : cases)
        EXPECT_EQ(measure.advance(c.character, c.weight), c.embedded) << static_cast<std::uint32_t>(c.character);
}

// Dark pixels of the page rendered in grey at 40 dpi.
int inkedPixels(const std::vector<std::uint8_t>& pdf) {
    const auto path = testing::writeTempFile(pdf, "ink.pdf");
    const auto prefix = ::testing::TempDir() + "ink";
    // With -singlefile the tool adds no page number, so the output is the prefix followed by .pgm.
    testing::runTool("pdftoppm -r 40 -gray -singlefile " + path + " " + prefix);
    std::ifstream file(prefix + ".pgm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    file >> magic >> width >> height >> maxValue;
    // Exactly one whitespace byte separates the header from the pixels. Skipping all whitespace
    // here would swallow pixels whose value happens to be that of a space or a line break.
    file.get();
    int inked = 0;
    // In this format 0 is black and the highest value white, so values under 128 are the darker
    // half. The pixels are read one byte at a time.
    for (int i = 0; i < width * height; ++i) inked += file.get() < 128;
    return inked;
}

TEST(PdfDocument, CompositeGlyphsAreDrawnWithAllTheirParts) {
    // 都 and 語 are built from other glyphs in Droid Sans Fallback; 東 is drawn directly.
    const auto composite = render(pageWithText("\u90fd\u8a9e", 60));
    const auto simple = render(pageWithText("\u6771\u6771", 60));
    ASSERT_TRUE(composite.has_value());
    ASSERT_TRUE(simple.has_value());
    // Extracted text would be right even with parts of the glyphs missing, so the ink itself is
    // compared. Half the ink of two simple characters is a loose bound that leaves room for the
    // different shapes.
    EXPECT_GT(inkedPixels(*composite), inkedPixels(*simple) / 2);
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    // Binary mode and stream buffer iterators keep each byte as it is, whitespace included.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(PdfDocument, PicturesKeepEveryPixelAndTheirAlpha) {
    // An odd size, so that rows are not a round number of bytes.
    RasterImage picture{37, 23, {}, {}};
    for (std::uint32_t i = 0; i < picture.width * picture.height; ++i) {
        // The cast wraps at 256, which gives a pattern that differs between channels and rows: the
        // first pixel is 0, 85, 170, and the second row starts at 37 * 7 = 259, stored as 3.
        // Swapped channels or shifted rows would show.
        for (std::uint32_t c = 0; c < 3; ++c) picture.rgb.push_back(static_cast<std::uint8_t>(i * 7 + c * 85));
        // A different step from the colours, so that the two images cannot be mistaken for each
        // other.
        picture.alpha.push_back(static_cast<std::uint8_t>(i * 13));
    }
    PageSpec spec = pageWithText("");
    Box image;
    // The picture is stretched to 100 by 100 on the page, but pdfimages takes out the stored
    // samples, so the scaling does not affect the comparison.
    image.width = image.height = 100;
    image.image = ImageContent{std::make_shared<RasterImage>(picture)};
    spec.flow.children = {image};
    const auto bytes = render(spec);
    ASSERT_TRUE(bytes.has_value());
    const auto path = testing::writeTempFile(*bytes, "picture.pdf");
    const auto prefix = ::testing::TempDir() + "picture";
    ASSERT_EQ(testing::runTool("pdfimages -png " + path + " " + prefix).status, 0);
    // pdfimages numbers its files in the order of the images: the colours come first and their
    // soft mask second.
    const auto colours = decodePng(readFile(prefix + "-000.png"), 1000);
    const auto alpha = decodePng(readFile(prefix + "-001.png"), 1000);
    ASSERT_TRUE(colours && alpha);
    EXPECT_EQ(colours->rgb, picture.rgb);
    std::vector<std::uint8_t> alphaBack;
    // The decoder returns the grey mask as RGB, so one sample in three gives the alpha values
    // back.
    for (std::size_t i = 0; i < alpha->rgb.size(); i += 3) alphaBack.push_back(alpha->rgb[i]);
    EXPECT_EQ(alphaBack, picture.alpha);
}

TEST(PdfDocument, LibraryFailureComesBackAsText) {
    // The font size is refused while the text object is open, so the error also has to survive
    // unwind() before it becomes a message.
    const auto result = render(pageWithText("far too large", 5000));
    ASSERT_FALSE(result.has_value());
    // Only the start of the message is compared, which leaves the test independent of the
    // library's error number.
    EXPECT_TRUE(result.error().starts_with("PDF drawing failed (libharu error 0x")) << result.error();
}

}  // namespace
}  // namespace brindle
