/*
 * Makes e-invoices from one sample invoice and examines them from outside, with command-line
 * tools, lcms2 and libxml2. The facturX helper draws and converts, a test writes the bytes to a
 * temporary file, and PdfObjects and Xmp then answer questions about its objects and its metadata.
 * The tests need qpdf, the poppler tools and ImageMagick to be installed, and BRINDLE_SOURCE_DIR
 * to be set. Scratch files have fixed names in the test directory, so a later call overwrites what
 * an earlier one left.
 */
#include "invoicing/facturx_container.hpp"

#include "invoicing/invoice_document.hpp"
#include "invoicing/testing/pdf_tools.hpp"
#include "invoicing/testing/png_maker.hpp"
#include "invoicing/testing/sample_invoice.hpp"

#include "core/testing/fakes.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

namespace brindle {
namespace {

constexpr std::int64_t kDrawnAt = 1'741'354'200'000;  // 2025-03-07T13:30:00Z

std::string sampleXml() {
    // BRINDLE_SOURCE_DIR must be set, since a null from getenv cannot become a string. A file that
    // is missing gives an empty text, which the first test rules out before it goes on.
    std::ifstream file(std::string(std::getenv("BRINDLE_SOURCE_DIR")) + "/invoicing/testdata/facturx_minimal.xml",
                       std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::string readFile(const std::string& path) {
    // Binary mode keeps the bytes exact for comparisons. An unreadable file gives an empty string
    // and no failure.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// An invoice with line items, a deposit, a header block, and a client name that needs a fallback font.
InvoiceDocumentData invoiceData() {
    InvoiceDocumentData data = testing::sampleInvoice();
    data.headerBlock = "Brindle Design Studio\n48 Canal Street, Manchester M1 3HE";
    data.clientName = "Northwind Traders \u2014 \u0141\u00f3d\u017a";
    data.clientAddress = "12 Harbour Road\nPortsmouth PO1 3AA\nUnited Kingdom";
    // The figures agree with each other: 3.5, 12.25 and 0.75 hours at 85 give 297.5 + 1041.25 +
    // 63.75 = 1402.5, and less the deposit of 500 that leaves 902.5.
    data.lineItems = {{"Design review and feedback rounds", 3.5, 85, 297.5},
                      {"Front-end implementation of the new product pages", 12.25, 85, 1041.25},
                      {"Professional services \u20ac \u201cquoted\u201d", 0.75, 85, 63.75}};
    data.subtotal = 1402.5;
    data.deposit = 500;
    data.total = 902.5;
    return data;
}

// A logo with transparency, which PDF/A allows only with an output intent.
std::string logoWithAlpha() {
    const auto png = testing::makePng({120, 60, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, testing::PngSpec::Pattern::Logo});
    gchar* base64 = g_base64_encode(png.data(), png.size());
    std::string url = std::string("data:image/png;base64,") + base64;
    // GLib allocated the text, so GLib frees it, after the string above has taken its copy.
    g_free(base64);
    return url;
}

// Built anew on each call, so two e-invoices that are compared come from two separate drawings.
InvoiceDocument invoiceDocument() {
    return InvoiceDocument(invoiceData(), logoWithAlpha());
}

std::vector<std::uint8_t> facturX(const std::string& xml, const std::string& title = "INV-202503-004") {
    auto bytes = invoiceDocument().toFacturX(kDrawnAt, xml, title);
    // The message is evaluated only when the check fails, which is the only time error() may be
    // called. The test then goes on with an empty vector.
    EXPECT_TRUE(bytes.has_value()) << bytes.error();
    return bytes.value_or(std::vector<std::uint8_t>{});
}

// The objects of a PDF file as qpdf's JSON lists them, followed through their references. Strings read
// "u:" and their text, or "b:" and their bytes in hex; array elements are reached by their index.
class PdfObjects {
public:
    explicit PdfObjects(const std::string& path) : path_(path) {
        const auto listing = testing::runTool("qpdf --json=2 --json-key=qpdf " + path);
        // In version 2 of qpdf's JSON the "qpdf" entry is an array of two: a header, then the map
        // of objects. Anything unexpected throws and so fails the test.
        objects_ = nlohmann::json::parse(listing.output).at("qpdf").at(1);
    }

    // The dictionary reached from the trailer through `keys`, each looked up in the one before.
    [[nodiscard]] nlohmann::json at(const std::vector<std::string>& keys) const {
        // For {"/Root", "/AF", "0"} this goes from the trailer to the catalog, then to its /AF
        // array, and reads "0" as an index there. Without keys the trailer itself comes back; a
        // key that is missing throws.
        nlohmann::json current = dictionary(objects_.at("trailer"));
        for (const auto& key : keys)
            current = resolved(current.is_array() ? current.at(std::stoul(key)) : current.at(key));
        return current;
    }

    // The reference that the last of `keys` names, as "12 0 R".
    [[nodiscard]] std::string referenceAt(const std::vector<std::string>& keys) const {
        // Stops one step early, because at() would put the object in place of the reference. There
        // must be at least one key, and the last must lead to a reference or another string.
        const std::vector<std::string> parent(keys.begin(), keys.end() - 1);
        const auto container = at(parent);
        return (container.is_array() ? container.at(std::stoul(keys.back())) : container.at(keys.back()))
            .get<std::string>();
    }

    // The decoded data of the stream that `keys` reach.
    [[nodiscard]] std::string streamAt(const std::vector<std::string>& keys) const {
        const std::string reference = referenceAt(keys);
        const std::string path = ::testing::TempDir() + "stream.bin";
        // For "12 0 R" the object asked for is 12. Redirecting to a file keeps binary data out of
        // the captured output, and the file is read back before another call can overwrite it.
        testing::runTool("qpdf --show-object=" + reference.substr(0, reference.find(' ')) + " --filtered-stream-data " +
                         path_ + " > " + path);
        return readFile(path);
    }

private:
    static nlohmann::json dictionary(const nlohmann::json& object) {
        // qpdf lists a stream as "stream" with its "dict", and everything else, the trailer
        // included, under "value".
        return object.contains("stream") ? object.at("stream").at("dict") : object.at("value");
    }
    [[nodiscard]] nlohmann::json resolved(const nlohmann::json& value) const {
        // References are strings such as "12 0 R", listed under "obj:12 0 R". Only one level is
        // followed: references inside the result stay text until a further key leads through them.
        if (value.is_string() && value.get<std::string>().ends_with(" R")) {
            return dictionary(objects_.at("obj:" + value.get<std::string>()));
        }
        return value;
    }

    std::string path_;
    nlohmann::json objects_;
};

TEST(FacturX, FileChecksCleanAndCarriesTheXmlByteForByteAsTheInvoicesAlternative) {
    const std::string xml = sampleXml();
    ASSERT_FALSE(xml.empty());
    const auto path = testing::writeTempFile(facturX(xml), "facturx.pdf");

    const auto check = testing::runTool("qpdf --check " + path);
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos) << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;

    const auto list = testing::runTool("pdfdetach -list " + path).output;
    // The whole output is compared, so a second attachment would fail the test too.
    EXPECT_EQ(list, "1 embedded files\n1: factur-x.xml\n");
    const std::string extracted = ::testing::TempDir() + "extracted.xml";
    ASSERT_EQ(testing::runTool("pdfdetach -save 1 -o " + extracted + " " + path).status, 0);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files in full.
    EXPECT_TRUE(readFile(extracted) == xml) << "the attachment differs from the XML given";

    const PdfObjects objects(path);
    const auto spec = objects.at({"/Root", "/AF", "0"});
    EXPECT_EQ(spec.at("/Type"), "/Filespec");
    EXPECT_EQ(spec.at("/AFRelationship"), "/Alternative");
    EXPECT_EQ(spec.at("/F"), "u:factur-x.xml");
    EXPECT_EQ(spec.at("/UF"), "u:factur-x.xml");
    const auto file = objects.at({"/Root", "/AF", "0", "/EF", "/F"});
    EXPECT_EQ(file.at("/Type"), "/EmbeddedFile");
    // The first slash marks a PDF name; the name itself is text/xml.
    EXPECT_EQ(file.at("/Subtype"), "/text/xml");
    // The size is that of the XML before any compression of the stream.
    EXPECT_EQ(file.at("/Params").at("/Size"), xml.size());
    // The test sets no time zone of its own, so the Z at the end needs a process whose local time
    // is UTC.
    EXPECT_EQ(file.at("/Params").at("/ModDate"), "u:D:20250307133000Z");
    EXPECT_EQ(objects.referenceAt({"/Root", "/AF", "0"}),
              objects.referenceAt({"/Root", "/Names", "/EmbeddedFiles", "/Names", "1"}))
        << "the name tree and the catalog's /AF name the same attached file";

    const auto intent = objects.at({"/Root", "/OutputIntents", "0"});
    EXPECT_EQ(intent.at("/S"), "/GTS_PDFA1");
    EXPECT_EQ(intent.at("/OutputConditionIdentifier"), "u:sRGB IEC61966-2.1");
    const std::string profile = objects.streamAt({"/Root", "/OutputIntents", "0", "/DestOutputProfile"});
    // Opening the extracted bytes with lcms2 shows that the profile is still readable after its
    // date was overwritten.
    const std::unique_ptr<void, decltype(&cmsCloseProfile)> icc(
        cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())), cmsCloseProfile);
    ASSERT_TRUE(icc) << "the output intent's profile is no ICC profile";
    EXPECT_EQ(cmsGetColorSpace(icc.get()), cmsSigRgbData);
    EXPECT_EQ(objects.at({"/Root", "/OutputIntents", "0", "/DestOutputProfile"}).at("/N"), 3);

    const std::string bytes = readFile(path);
    EXPECT_EQ(bytes.substr(0, 9), "%PDF-1.7\n");
    // With no keys, at() gives the trailer, where the identifier lives.
    const auto id = objects.at({}).at("/ID");
    ASSERT_EQ(id.size(), 2u);
    EXPECT_EQ(id[0].get<std::string>().size(), 34u) << id;  // "b:" and 16 bytes in hex
}

// An XPath query's text in the XMP packet, with the namespaces it declares.
class Xmp {
public:
    explicit Xmp(const std::string& text)
        : doc_(xmlReadMemory(text.data(), static_cast<int>(text.size()), "xmp.xml", nullptr, XML_PARSE_NONET),
               xmlFreeDoc),
          context_(doc_ ? xmlXPathNewContext(doc_.get()) : nullptr, xmlXPathFreeContext) {
        // Text that is not well-formed leaves the context null. Ask parsed() before running
        // queries.
        if (!context_) return;
        // Queries use these prefixes whatever the packet calls them; what has to match is the URI.
        for (const auto& [prefix, uri] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
                 {"pdfaid", "http://www.aiim.org/pdfa/ns/id/"},
                 {"dc", "http://purl.org/dc/elements/1.1/"},
                 {"xmp", "http://ns.adobe.com/xap/1.0/"},
                 {"pdf", "http://ns.adobe.com/pdf/1.3/"},
                 {"fx", "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#"},
                 {"pdfaExtension", "http://www.aiim.org/pdfa/ns/extension/"},
                 {"pdfaSchema", "http://www.aiim.org/pdfa/ns/schema#"},
                 {"pdfaProperty", "http://www.aiim.org/pdfa/ns/property#"}}) {
            xmlXPathRegisterNs(context_.get(), BAD_CAST prefix, BAD_CAST uri);
        }
    }
    [[nodiscard]] bool parsed() const { return context_ != nullptr; }

    // The texts of every node the query selects, joined by "|".
    [[nodiscard]] std::string texts(const char* query) const {
        const std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
            xmlXPathEvalExpression(BAD_CAST query, context_.get()), xmlXPathFreeObject);
        std::string joined;
        // A query that fails gives "(nothing)", which differs from every text the cases expect. An
        // empty node set gives an empty string, which they do not expect either.
        if (!result || !result->nodesetval) return "(nothing)";
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            // libxml2 returns a fresh copy of the text, which has to be freed here.
            xmlChar* content = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
            joined += (i ? "|" : "") + std::string(reinterpret_cast<const char*>(content));
            xmlFree(content);
        }
        return joined;
    }

private:
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc_;
    // Declared after doc_ because it is built from the document and must be destroyed before it.
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context_;
};

TEST(FacturX, MetadataDeclaresPdfA3BAndTheFacturXDocumentAndMatchesTheInfoDictionary) {
    // Set before the file is made. Berlin is one hour ahead of UTC in early March, so 13:30Z has
    // to appear as 14:30 with an offset of +01:00.
    const testing::ScopedTimeZone zone("Europe/Berlin");
    // The angle brackets and the ampersand test the XML escaping, and the last character, beyond
    // 16 bits, tests the Unicode encoding of the Info string.
    const std::string title = "Invoice <INV-202503-004> & \u0141\u00f3d\u017a \U0001F600";
    const auto path = testing::writeTempFile(facturX(sampleXml(), title), "metadata.pdf");
    const PdfObjects objects(path);
    const auto metadata = objects.at({"/Root", "/Metadata"});
    EXPECT_EQ(metadata.at("/Type"), "/Metadata");
    EXPECT_EQ(metadata.at("/Subtype"), "/XML");
    EXPECT_FALSE(metadata.contains("/Filter")) << "the packet stays readable without decoding";

    const std::string packet = objects.streamAt({"/Root", "/Metadata"});
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // packet begins.
    EXPECT_EQ(packet.rfind("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>", 0), 0u) << packet;
    const Xmp xmp(packet);
    ASSERT_TRUE(xmp.parsed()) << packet;
    struct Case {
        const char* query;
        std::string expected;
    } const cases[] = {
        {"//pdfaid:part", "3"},
        {"//pdfaid:conformance", "B"},
        {"//fx:DocumentType", "INVOICE"},
        {"//fx:DocumentFileName", "factur-x.xml"},
        {"//fx:Version", "1.0"},
        {"//fx:ConformanceLevel", "EN 16931"},
        {"//dc:title/rdf:Alt/rdf:li[@xml:lang='x-default']", title},
        {"//xmp:CreateDate", "2025-03-07T14:30:00+01:00"},
        {"//xmp:ModifyDate", "2025-03-07T14:30:00+01:00"},
        {"//pdf:Producer", "Haru Free PDF Library 2.3.0"},
        {"//pdfaExtension:schemas//pdfaSchema:namespaceURI", "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#"},
        {"//pdfaExtension:schemas//pdfaSchema:prefix", "fx"},
        {"//pdfaSchema:property/rdf:Seq/rdf:li/pdfaProperty:name",
         "DocumentType|DocumentFileName|Version|ConformanceLevel"},
    };
    for (const auto& c : cases) EXPECT_EQ(xmp.texts(c.query), c.expected) << c.query;

    const auto info = objects.at({"/Info"});
    EXPECT_EQ(info.at("/Title"), "u:" + title);
    // The same moment as in the XMP, in PDF's own date form, which puts apostrophes around the
    // offset's minutes.
    EXPECT_EQ(info.at("/CreationDate"), "u:D:20250307143000+01'00'");
    EXPECT_EQ(info.at("/ModDate"), "u:D:20250307143000+01'00'");
    EXPECT_EQ(info.at("/Producer"), "u:Haru Free PDF Library 2.3.0");
}

// The rows of pdffonts: name, whether embedded.
std::vector<std::pair<std::string, std::string>> fontRows(const std::string& path) {
    std::istringstream lines(testing::runTool("pdffonts " + path).output);
    std::vector<std::pair<std::string, std::string>> rows;
    std::string line;
    for (int row = 0; std::getline(lines, line); ++row) {
        // The first two lines are the column titles and the dashes below them.
        if (row < 2) continue;
        std::istringstream fields(line.substr(line.find(' ')));
        // `embedded` holds the font's name here, the first word of the row; the emb column is
        // picked from `words`.
        std::string embedded = line.substr(0, line.find(' '));
        // name, type (one or two words), encoding, emb, sub, uni, object, id: "emb" is the fifth field from the end.
        std::vector<std::string> words{std::istream_iterator<std::string>(fields), {}};
        // For a row that goes on "TrueType WinAnsi yes yes no 12 0" there are seven words, and
        // index 7 - 5 = 2 is the first "yes". The object ID takes up two words. Counting from the
        // end makes the length of the type irrelevant.
        rows.emplace_back(embedded, words.size() >= 5 ? words[words.size() - 5] : "?");
    }
    return rows;
}

TEST(FacturX, EveryFontIsEmbeddedAndTheStandardOnesGiveWayToMetricTwins) {
    const auto path = testing::writeTempFile(facturX(sampleXml()), "fonts.pdf");
    const auto rows = fontRows(path);
    ASSERT_GE(rows.size(), 3u) << testing::runTool("pdffonts " + path).output;
    std::vector<std::string> families;
    for (const auto& [name, embedded] : rows) {
        EXPECT_EQ(embedded, "yes") << name;
        // A subset's name looks like "ABCDEF+LiberationSans". Without a plus sign, find gives
        // npos, and adding 1 wraps to 0, so the whole name is kept.
        const std::string family = name.substr(name.find('+') + 1);
        families.push_back(family.substr(0, family.find(',')));
    }
    // Sorted so that the order of the fonts in the file does not matter. The comparison is exact,
    // so one font too many fails as well.
    std::sort(families.begin(), families.end());
    EXPECT_EQ(families, (std::vector<std::string>{"DejaVuSans-Bold", "LiberationSans", "LiberationSans-Bold"}));
}

// A fontconfig setup under which poppler draws the plain invoice's Helvetica with the font the e-invoice
// embeds, so that the two renders can be the same.
std::string helveticaAsLiberationSans() {
    const std::string path = ::testing::TempDir() + "helvetica-liberation.conf";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned. Including the system's setup leaves the choice of other fonts as it
    // was.
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                           "  <include ignore_missing=\"no\">/etc/fonts/fonts.conf</include>\n"
                           "  <match target=\"pattern\"><test name=\"family\"><string>Helvetica</string></test>\n"
                           "    <edit name=\"family\" mode=\"prepend\" binding=\"strong\">"
                           "<string>Liberation Sans</string></edit></match>\n"
                           "</fontconfig>\n";
    return path;
}

std::string rendered(const std::vector<std::uint8_t>& pdf, const std::string& name, const std::string& fontconfig) {
    const auto path = testing::writeTempFile(pdf, name + ".pdf");
    const auto prefix = ::testing::TempDir() + name;
    const auto run =
        testing::runTool("FONTCONFIG_FILE=" + fontconfig + " pdftoppm -r 100 -singlefile " + path + " " + prefix);
    EXPECT_EQ(run.status, 0) << run.output;
    return prefix + ".ppm";
}

TEST(FacturX, PageRendersExactlyAsThePlainInvoice) {
    const std::string fontconfig = helveticaAsLiberationSans();
    // Drawn for the same moment as the e-invoice, so that a date on the page could not make the
    // two differ.
    const auto plain = invoiceDocument().toPdf(kDrawnAt);
    ASSERT_TRUE(plain.has_value()) << plain.error();
    const auto plainPage = rendered(*plain, "plain", fontconfig);
    const auto eInvoicePage = rendered(facturX(sampleXml()), "einvoice", fontconfig);
    // The AE metric counts the pixels that differ, so "0" means that the renders are identical.
    const auto compared = testing::runTool("compare -metric AE " + plainPage + " " + eInvoicePage + " " +
                                           ::testing::TempDir() + "difference.png");
    EXPECT_EQ(compared.status, 0) << compared.output;
    EXPECT_EQ(compared.output, "0") << "pixels that differ; see " << ::testing::TempDir() << "difference.png";
    // A blank page on both sides would pass as well: the page must carry ink.
    const auto mean = testing::runTool("convert " + eInvoicePage + " -colorspace Gray -format %[fx:mean] info:");
    // The mean runs from 0 for black to 1 for white, so an empty white page would give 1 and fail.
    EXPECT_LT(std::stod(mean.output), 0.99) << mean.output;
}

TEST(FacturX, SameInputGivesTheSameBytesAndOtherXmlOtherBytes) {
    const std::string xml = sampleXml();
    const auto first = facturX(xml);
    const auto second = facturX(xml);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second);
    std::string changed = xml;
    // Changes the first "902.50" by one digit and keeps the length, so a difference cannot come
    // from the size of the XML. If the sample lacked this amount, replace would throw.
    changed.replace(changed.find("902.50"), 6, "902.51");
    const auto other = facturX(changed);
    EXPECT_FALSE(other == first);
    // Cuts out the text from the last "/ID [" up to its closing bracket, or gives an empty string
    // when there is none, which the check below rejects.
    const auto idOf = [](const std::vector<std::uint8_t>& bytes) {
        const std::string text(bytes.begin(), bytes.end());
        const auto at = text.rfind("/ID [");
        return at == std::string::npos ? std::string() : text.substr(at, text.find(']', at) - at);
    };
    EXPECT_NE(idOf(first), "");
    EXPECT_NE(idOf(first), idOf(other)) << "the file's identifier follows its content";
}

TEST(FacturX, AFileThatIsNoPdfIsRefusedWithAText) {
    const std::string text = "not a PDF at all";
    // Calls the container directly, with sound XML and details, so only the drawing can be the
    // cause. qpdf throws on it, and the prefix shows that the exception was turned into a text.
    const auto made = facturXPdf({text.begin(), text.end()}, sampleXml(), {"INV-1", kDrawnAt});
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error().rfind("The e-invoice PDF could not be made: ", 0), 0u) << made.error();
}

}  // namespace
}  // namespace brindle
