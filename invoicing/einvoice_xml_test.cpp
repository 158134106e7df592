/*
 * Checks the e-invoice XML by parsing it back with libxml2 and comparing what XPath queries find
 * with written-out expectations. Each test takes sample invoice data, runs it through
 * `eInvoiceXml` and wraps the result in a `ParsedXml`, whose `all` returns the matching texts and
 * whose `one` insists on a single match. Two tests are tables of cases, one for currencies and
 * deposits and one for VAT modes. The other two cover header and line content, and text that XML
 * must escape or cannot hold.
 */
#include "invoicing/einvoice_xml.hpp"

#include "invoicing/testing/sample_einvoice.hpp"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace brindle {
namespace {

using testing::EInvoiceCase;
using testing::sampleEInvoice;

// The XML read back by libxml2, asked by XPath with the CII prefixes.
class ParsedXml {
public:
    // The tree owns its own text, so a temporary string may be passed in. The given encoding takes
    // precedence over detection, "invoice.xml" merely names the document in parser messages, and
    // XML_PARSE_NONET forbids network access.
    explicit ParsedXml(const std::string& xml)
        : doc_(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "invoice.xml", "UTF-8", XML_PARSE_NONET),
               xmlFreeDoc) {}

    // xmlReadMemory returns null when the text is not well-formed. Without this check such a
    // document would look like one in which every path finds "(none)".
    [[nodiscard]] bool parsed() const { return doc_ != nullptr; }

    // The text of every node the path finds, in document order.
    [[nodiscard]] std::vector<std::string> all(const std::string& path) const {
        std::vector<std::string> texts;
        if (!doc_) return texts;
        const std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(doc_.get()),
                                                                                       xmlXPathFreeContext);
        // XPath knows nothing of the prefixes declared inside the document, so each one used in a
        // path must be registered here. A path with an unregistered prefix fails to evaluate and
        // then reads as no match.
        xmlXPathRegisterNs(context.get(), BAD_CAST "rsm",
                           BAD_CAST "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100");
        xmlXPathRegisterNs(context.get(), BAD_CAST "ram",
                           BAD_CAST
                           "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100");
        xmlXPathRegisterNs(context.get(), BAD_CAST "udt",
                           BAD_CAST "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100");
        const std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> found(
            xmlXPathEvalExpression(BAD_CAST path.c_str(), context.get()), xmlXPathFreeObject);
        // A null result means the path could not be evaluated. A null node set means it found
        // nothing or gave a number or string, as `count()` would; all of these come back as an
        // empty list.
        if (!found || !found->nodesetval) return texts;
        for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
            // The content is a fresh allocation that the caller must release with xmlFree, so it
            // is copied into the vector first. For an attribute it is the value, and for an
            // element it includes the text of its descendants.
            xmlChar* text = xmlNodeGetContent(found->nodesetval->nodeTab[i]);
            texts.emplace_back(reinterpret_cast<const char*>(text));
            xmlFree(text);
        }
        return texts;
    }

    // The one node's text; "(none)" or "(several)" otherwise, so that a mismatch shows which.
    [[nodiscard]] std::string one(const std::string& path) const {
        const auto texts = all(path);
        if (texts.size() == 1) return texts[0];
        return texts.empty() ? "(none)" : "(several)";
    }

private:
    // The deleter is a function pointer, so its type is part of the member's type and the
    // constructor has to supply it. A null document is never passed to it.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc_;
};

// Ends in the prefix, so a test appends just the element name, as in `sums + "GrandTotalAmount"`.
constexpr const char* kSums = "//ram:SpecifiedTradeSettlementHeaderMonetarySummation/ram:";

// The amount paid before (the deposit) leaves the printed total as the amount due; without a deposit there is no
// amount paid at all. Amounts have the currency's decimals: none in yen, two in euros.
TEST(EInvoiceXml, TotalsCarryTheDepositAndTheCurrencysDecimals) {
    // In the first case 12.25 × 87.35 = 1070.0375 gives 1070.04 and 30.75 × 91.17 = 2803.4775
    // gives 2803.48, together 3873.52. VAT at 19% is 735.97, the grand total 4609.49, and 500 paid
    // leaves 4109.49. In yen the same steps round to whole units: 114329.25 becomes 114329 and
    // 292647.75 becomes 292648.
    const struct {
        EInvoiceCase invoice;
        const char* net;
        const char* vat;
        const char* grand;
        const char* prepaid;
        const char* due;
        std::vector<std::string> lineTotals;
    } cases[] = {
        {{VatMode::Standard, "EUR", 500, {{"Design", 12.25, 87.35, 0}, {"Build", 30.75, 91.17, 0}}},
         "3873.52",
         "735.97",
         "4609.49",
         "500.00",
         "4109.49",
         {"1070.04", "2803.48"}},
        {{VatMode::Standard, "EUR", 0, {{"Design", 2, 50, 0}}},
         "100.00",
         "19.00",
         "119.00",
         "(none)",
         "119.00",
         {"100.00"}},
        {{VatMode::Standard, "JPY", 50000, {{"Design", 12.25, 9333, 0}, {"Build", 30.75, 9517, 0}}},
         "406977",
         "77326",
         "484303",
         "50000",
         "434303",
         {"114329", "292648"}},
        {{VatMode::Exempt, "JPY", 0, {{"Design", 0.25, 9999, 0}}}, "2500", "0", "2500", "(none)", "2500", {"2500"}},
    };
    for (const auto& c : cases) {
        const InvoiceDocumentData data = sampleEInvoice(c.invoice);
        const ParsedXml xml(eInvoiceXml(data));
        ASSERT_TRUE(xml.parsed());
        const std::string sums = kSums;
        EXPECT_EQ(xml.one("//ram:InvoiceCurrencyCode"), c.invoice.currency);
        EXPECT_EQ(xml.one(sums + "LineTotalAmount"), c.net) << c.invoice.currency;
        EXPECT_EQ(xml.one(sums + "TaxBasisTotalAmount"), c.net);
        // `one` also proves that the VAT total appears exactly once, as a second one would read
        // "(several)".
        EXPECT_EQ(xml.one(sums + "TaxTotalAmount"), c.vat);
        EXPECT_EQ(xml.one(sums + "TaxTotalAmount/@currencyID"), c.invoice.currency);
        EXPECT_EQ(xml.one(sums + "GrandTotalAmount"), c.grand);
        EXPECT_EQ(xml.one(sums + "TotalPrepaidAmount"), c.prepaid);
        EXPECT_EQ(xml.one(sums + "DuePayableAmount"), c.due);
        EXPECT_EQ(xml.all("//ram:SpecifiedTradeSettlementLineMonetarySummation/ram:LineTotalAmount"), c.lineTotals);
    }
}

// The VAT mode picks the category; without VAT no VAT ID may appear, so the seller is known by its tax number.
TEST(EInvoiceXml, TheVatModeSetsCategoryRateReasonAndWhichIdsAppear) {
    // Standard, exempt and reverse charge keep both seller registrations, in the order VA then FC.
    // Without VAT just FC is left, the tax number moves into the seller's own ID as well, and the
    // buyer's VAT ID disappears.
    const struct {
        VatMode mode;
        const char* category;
        const char* rate;  // "(none)": the category carries no rate
        const char* reason;
        const char* reasonCode;
        std::vector<std::string> sellerSchemes;
        const char* sellerId;
        const char* buyerVatId;
    } cases[] = {
        {VatMode::Standard, "S", "19", "(none)", "(none)", {"VA", "FC"}, "(none)", "DE123456789"},
        {VatMode::Exempt,
         "E",
         "0",
         "Exempt under Article 132 of Directive 2006/112/EC",
         "(none)",
         {"VA", "FC"},
         "(none)",
         "DE123456789"},
        {VatMode::ReverseCharge, "AE", "0", "Reverse charge", "VATEX-EU-AE", {"VA", "FC"}, "(none)", "DE123456789"},
        {VatMode::None, "O", "(none)", "Not subject to VAT", "VATEX-EU-O", {"FC"}, "12/345/67890", "(none)"},
    };
    for (const auto& c : cases) {
        const ParsedXml xml(eInvoiceXml(sampleEInvoice({.vatMode = c.mode})));
        // The path goes through the header settlement because the lines have an ApplicableTradeTax
        // of their own; a bare `//ram:ApplicableTradeTax` would match those too and make `one`
        // answer "(several)".
        const std::string breakdown = "//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax/ram:";
        EXPECT_EQ(xml.one(breakdown + "CategoryCode"), c.category);
        // A zero rate and a missing rate are different things here: exempt and reverse charge
        // state "0", while category O has no rate element.
        EXPECT_EQ(xml.one(breakdown + "RateApplicablePercent"), c.rate) << c.category;
        EXPECT_EQ(xml.one(breakdown + "ExemptionReason"), c.reason) << c.category;
        EXPECT_EQ(xml.one(breakdown + "ExemptionReasonCode"), c.reasonCode) << c.category;
        // The lines must state the same category as the header breakdown.
        for (const auto& category :
             xml.all("//ram:SpecifiedLineTradeSettlement/ram:ApplicableTradeTax/ram:CategoryCode")) {
            EXPECT_EQ(category, c.category);
        }
        EXPECT_EQ(xml.all("//ram:SellerTradeParty/ram:SpecifiedTaxRegistration/ram:ID/@schemeID"), c.sellerSchemes)
            << c.category;
        EXPECT_EQ(xml.one("//ram:SellerTradeParty/ram:ID"), c.sellerId) << c.category;
        EXPECT_EQ(xml.one("//ram:BuyerTradeParty/ram:SpecifiedTaxRegistration/ram:ID"), c.buyerVatId) << c.category;
    }
}

// The second item has an empty description to exercise the fallback to the project name.
// Quantities and rates are written without padding, so the rate reads "87.5" and not "87.50" as a
// euro total would.
TEST(EInvoiceXml, LinesAreHoursAtTheRateAndTheHeaderNamesTheInvoice) {
    InvoiceDocumentData data = sampleEInvoice({.items = {{"Design", 12.25, 87.5, 0}, {"", 0.75, 87.5, 0}}});
    const ParsedXml xml(eInvoiceXml(data));
    EXPECT_EQ(xml.one("//rsm:ExchangedDocumentContext//ram:ID"), "urn:cen.eu:en16931:2017");
    // Spelled out from the root, because ID elements also occur under the context, the parties and
    // elsewhere.
    EXPECT_EQ(xml.one("/rsm:CrossIndustryInvoice/rsm:ExchangedDocument/ram:ID"), "INV-202503-004");
    EXPECT_EQ(xml.one("//rsm:ExchangedDocument/ram:TypeCode"), "380");
    EXPECT_EQ(xml.one("//rsm:ExchangedDocument/ram:IssueDateTime/udt:DateTimeString"), "20250307");
    // The due date is the issue date plus the 30 days of the terms: 7 March and 30 days is 6
    // April.
    EXPECT_EQ(xml.one("//ram:DueDateDateTime/udt:DateTimeString"), "20250406");
    EXPECT_EQ(xml.one("//ram:SpecifiedTradePaymentTerms/ram:Description"), "Payment due within 30 days");
    EXPECT_EQ(xml.all("//ram:BilledQuantity"), (std::vector<std::string>{"12.25", "0.75"}));
    EXPECT_EQ(xml.all("//ram:BilledQuantity/@unitCode"), (std::vector<std::string>{"HUR", "HUR"}));
    EXPECT_EQ(xml.all("//ram:NetPriceProductTradePrice/ram:ChargeAmount"), (std::vector<std::string>{"87.5", "87.5"}));
    EXPECT_EQ(xml.all("//ram:SpecifiedTradeProduct/ram:Name"), (std::vector<std::string>{"Design", "Website Redesign"}))
        << "a line without a description bills the project";
    EXPECT_EQ(xml.one("//ram:BuyerReference"), "04011000-12345-34");
    EXPECT_EQ(xml.one("//ram:SpecifiedTradeSettlementPaymentMeans/ram:TypeCode"), "58");
    EXPECT_EQ(xml.one("//ram:PayeePartyCreditorFinancialAccount/ram:IBANID"), "FR7630006000011234567890189");
    EXPECT_EQ(xml.one("//ram:PayeeSpecifiedCreditorFinancialInstitution/ram:BICID"), "AGRIFRPP");
    // The wildcard takes every child of the address, so this fixes their order and shows that no
    // further element is written.
    EXPECT_EQ(xml.all("//ram:BuyerTradeParty/ram:PostalTradeAddress/ram:*"),
              (std::vector<std::string>{"Unit 4", "Harbour Road 12", "20457 Hamburg", "DE"}));

    // Optional fields left empty must omit their elements altogether, since an empty element would
    // read back as "" and not as "(none)".
    data.billing.buyerReference.clear();
    data.seller.bic.clear();
    const ParsedXml without(eInvoiceXml(data));
    EXPECT_EQ(without.one("//ram:BuyerReference"), "(none)");
    EXPECT_EQ(without.one("//ram:PayeeSpecifiedCreditorFinancialInstitution"), "(none)");
}

// Markup characters, emoji and right-to-left text read back as written; what XML cannot hold at all (control
// characters, a malformed byte) is dropped or replaced rather than making the document unreadable.
TEST(EInvoiceXml, AwkwardTextIsEscapedAndReadsBack) {
    InvoiceDocumentData data = sampleEInvoice({});
    // Mixes characters that need escaping, including `]]>`, which may not stand literally in XML
    // text, with a joined emoji, Arabic and direction overrides. All of these are legal in XML and
    // must survive unchanged.
    data.clientName = "Müller & Söhne <GmbH> \"]]>\" 😀👩‍💻 شركة الشمال \u202Eevil\u202C";
    // Of these, \x01 and \x1F are dropped, the tab is legal and stays, `<b>` is escaped, and the
    // lone byte \xFF, never valid in UTF-8, becomes U+FFFD.
    data.lineItems[0].description = "a\x01 <b>\x1F\tc \xFF";
    const std::string text = eInvoiceXml(data);
    const ParsedXml xml(text);
    ASSERT_TRUE(xml.parsed()) << text;
    EXPECT_EQ(xml.one("//ram:BuyerTradeParty/ram:Name"), data.clientName);
    EXPECT_EQ(xml.all("//ram:SpecifiedTradeProduct/ram:Name")[0], "a <b>\tc \uFFFD");
    // Searches the raw output, because the parsed tree shows the unescaped name either way.
    EXPECT_EQ(text.find("<GmbH>"), std::string::npos) << "no markup comes from text";
}

}  // namespace
}  // namespace brindle
