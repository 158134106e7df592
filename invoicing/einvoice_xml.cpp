/*
 * Builds a UN/CEFACT Cross Industry Invoice as a libxml2 tree and returns it as UTF-8 text. The
 * currency's decimals and the VAT category are worked out once when the writer is made; `write`
 * then goes down the document, with a method each for the lines, the two parties and the payment
 * and totals. The schema fixes the order of sibling elements, so the order of calls is part of the
 * format and must be kept. Amounts are taken from the invoice data as they are, except the grand
 * total, which is added up here. Text is cleaned and numbers and dates are formatted before the
 * library sees them.
 */
#include "invoicing/einvoice_xml.hpp"

#include "core/utf8.hpp"

#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace brindle {
namespace {

// Readers compare these addresses character by character to recognise the elements, while the
// prefixes declared in `write` are mere shorthand for them.
constexpr const char* kRsm = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
constexpr const char* kRam = "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100";
constexpr const char* kQdt = "urn:un:unece:uncefact:data:standard:QualifiedDataType:100";
constexpr const char* kUdt = "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100";

const xmlChar* xml(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

// The pointer is good only as long as the string. A temporary, as in `xml(xmlSafe(value))`, lives
// until the library call has returned, and the library makes its own copy.
const xmlChar* xml(const std::string& text) {
    return xml(text.c_str());
}

// The library answers null only when it runs out of memory.
template <typename T>
T* made(T* node) {
    if (!node) throw std::bad_alloc();
    return node;
}

// XML 1.0 holds no control characters but tab and line ends, and no U+FFFE or U+FFFF; a malformed byte becomes
// U+FFFD as everywhere else the application reads text.
std::string xmlSafe(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    // `nextCodePoint` moves `offset` on itself, so the loop has no step. A NUL is dropped with the
    // other control characters; left in, it would end the text early when passed on as a C string.
    for (std::size_t offset = 0; offset < text.size();) {
        const char32_t c = nextCodePoint(text, offset);
        const bool allowed = c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
        if (allowed) appendUtf8(safe, c);
    }
    return safe;
}

// The value with exactly `decimals` decimals, never "-0".
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value == 0 ? 0.0 : value);
    return text;
}

// A decimal without trailing zeros, at most `decimals` of them: 2.25, 19, 87.5.
std::string trimmedDecimal(double value, int decimals) {
    std::string text = fixed(value, decimals);
    // Zeros may go only behind a decimal point: without this test 100 written with no decimals
    // would shrink to 1. With two decimals 19 is "19.00", then "19." and at last "19"; 87.5 stops
    // at "87.5".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // A tiny negative such as -0.001 at two decimals is "-0.00", which the trimming leaves as
    // "-0".
    return text == "-0" ? "0" : text;
}

// "2025-03-07" -> "20250307", the CII date format 102.
std::string compactDate(std::string_view day) {
    // Removes hyphens and checks nothing, so the caller has to pass a complete day.
    std::string digits;
    for (const char c : day) {
        if (c != '-') digits += c;
    }
    return digits;
}

// An empty reason or a null code means that the element is left out of the VAT breakdown. A rate
// of 0.0 is not the same as no rate: the first is written as 0, the second omits the percentage.
struct VatCategory {
    const char* code;
    std::optional<double> rate;  // none for "not subject to VAT", which carries no rate at all
    std::string exemptionReason;
    const char* exemptionCode = nullptr;
};

// The codes are the standard's VAT categories. An exempt invoice carries the user's reason and no
// code, since the ground differs from case to case; a reverse charge has a fixed code and falls
// back to a standard wording.
VatCategory vatCategoryOf(const BillingSettings& billing) {
    switch (billing.vatMode) {
        case VatMode::Standard:
            return {"S", billing.vatRate, {}};
        case VatMode::Exempt:
            return {"E", 0.0, billing.vatExemptReason};
        case VatMode::ReverseCharge:
            return {"AE", 0.0, billing.vatExemptReason.empty() ? "Reverse charge" : billing.vatExemptReason,
                    "VATEX-EU-AE"};
        case VatMode::None:
            break;
    }
    return {"O", std::nullopt, "Not subject to VAT", "VATEX-EU-O"};
}

std::vector<std::string> nonEmptyLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The bound includes the size, so the piece behind the last line feed is looked at too: "a\n"
    // gives "a" and an empty piece, which is skipped. `start` then lies one past the size and the
    // loop ends. An empty text gives no lines.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line of blanks and tabs alone is dropped, but a kept line is not trimmed.
        if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Holds a reference to the data, which must outlive it, and namespace pointers that belong to the
// document made in `write` and are dead once that returns.
class CiiWriter {
public:
    explicit CiiWriter(const InvoiceDocumentData& data)
        : data_(data), digits_(currencyMinorDigits(data.billing.currency)), vat_(vatCategoryOf(data.billing)) {}

    std::string write() {
        // The document owns its whole tree, so when `made` throws halfway, everything attached so
        // far is freed with it.
        const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(made(xmlNewDoc(xml("1.0"))), xmlFreeDoc);
        xmlNode* root = made(xmlNewDocNode(doc.get(), nullptr, xml("CrossIndustryInvoice"), nullptr));
        xmlDocSetRootElement(doc.get(), root);
        rsm_ = made(xmlNewNs(root, xml(kRsm), xml("rsm")));
        made(xmlNewNs(root, xml(kQdt), xml("qdt")));
        ram_ = made(xmlNewNs(root, xml(kRam), xml("ram")));
        udt_ = made(xmlNewNs(root, xml(kUdt), xml("udt")));
        // The namespace is declared on the root element itself, so that element has to exist first
        // and can be put into it only afterwards.
        xmlSetNs(root, rsm_);

        xmlNode* context = group(root, rsm_, "ExchangedDocumentContext");
        text(group(context, "GuidelineSpecifiedDocumentContextParameter"), "ID", std::string(kEInvoiceGuideline));
        xmlNode* document = group(root, rsm_, "ExchangedDocument");
        text(document, "ID", data_.invoiceNumber);
        text(document, "TypeCode", "380");  // commercial invoice
        date(group(document, "IssueDateTime"), data_.invoiceDate);

        xmlNode* transaction = group(root, rsm_, "SupplyChainTradeTransaction");
        // The schema wants the lines ahead of the three header groups.
        for (std::size_t i = 0; i < data_.lineItems.size(); ++i) line(transaction, i);
        agreement(group(transaction, "ApplicableHeaderTradeAgreement"));
        // The schema demands this element even when there is nothing to say about the delivery, so
        // it stays empty.
        group(transaction, "ApplicableHeaderTradeDelivery");
        settlement(group(transaction, "ApplicableHeaderTradeSettlement"));

        xmlChar* bytes = nullptr;
        int size = 0;
        xmlDocDumpFormatMemoryEnc(doc.get(), &bytes, &size, "UTF-8", 1);
        if (!bytes) throw std::bad_alloc();
        std::string result(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
        // The library allocated the buffer, so the library's own function has to free it, after
        // the bytes were copied.
        xmlFree(bytes);
        return result;
    }

private:
    // `xmlNewChild` would read entity references in its content, unlike `xmlNewTextChild`; with
    // null content it just makes an element, and values go through `text`.
    xmlNode* group(xmlNode* parent, xmlNs* ns, const char* name) {
        return made(xmlNewChild(parent, ns, xml(name), nullptr));
    }
    // The namespace is always given, because the library lets a child without one inherit its
    // parent's, and the children of the rsm groups belong to ram.
    xmlNode* group(xmlNode* parent, const char* name) { return group(parent, ram_, name); }

    // The text is escaped by the library: it never becomes markup.
    xmlNode* text(xmlNode* parent, const char* name, const std::string& value) {
        return made(xmlNewTextChild(parent, ram_, xml(name), xml(xmlSafe(value))));
    }

    void attribute(xmlNode* node, const char* name, const std::string& value) {
        made(xmlNewProp(node, xml(name), xml(xmlSafe(value))));
    }

    // Format 102 is year, month and day as eight digits without separators; the attribute must
    // match what `compactDate` makes.
    void date(xmlNode* parent, std::string_view day) {
        xmlNode* node = made(xmlNewTextChild(parent, udt_, xml("DateTimeString"), xml(compactDate(day))));
        attribute(node, "format", "102");
    }

    // With the currency's decimals: 1070.0375 is written as 1070.04 in euros, and 114329.25 as
    // 114329 in yen.
    std::string amount(double value) const { return fixed(value, digits_); }

    // For the lines only: the header's breakdown writes the same elements itself, because amounts
    // and exemption reasons have to stand between them.
    void tax(xmlNode* parent) {
        text(parent, "TypeCode", "VAT");
        text(parent, "CategoryCode", vat_.code);
        if (vat_.rate) text(parent, "RateApplicablePercent", trimmedDecimal(*vat_.rate, 2));
    }

    void line(xmlNode* transaction, std::size_t index) {
        const LineItem& item = data_.lineItems[index];
        xmlNode* line = group(transaction, "IncludedSupplyChainTradeLineItem");
        text(group(line, "AssociatedDocumentLineDocument"), "LineID", std::to_string(index + 1));
        // Every line needs an item name; a line without a description bills the project's work.
        text(group(line, "SpecifiedTradeProduct"), "Name",
             item.description.empty() ? data_.projectName : item.description);
        xmlNode* price = group(group(line, "SpecifiedLineTradeAgreement"), "NetPriceProductTradePrice");
        // A unit price may be finer than the currency's unit, so at least four decimals are kept:
        // 87.355 stays as it is and is not rounded to 87.36 or, in yen, to a whole number.
        text(price, "ChargeAmount", trimmedDecimal(item.rate, std::max(digits_, 4)));
        xmlNode* quantity =
            text(group(line, "SpecifiedLineTradeDelivery"), "BilledQuantity", trimmedDecimal(item.hours, 2));
        // HUR is the unit code for hours.
        attribute(quantity, "unitCode", "HUR");
        xmlNode* settlement = group(line, "SpecifiedLineTradeSettlement");
        tax(group(settlement, "ApplicableTradeTax"));
        // The item's own amount is written; it is not worked out again from the rounded hours and
        // rate.
        text(group(settlement, "SpecifiedTradeSettlementLineMonetarySummation"), "LineTotalAmount",
             amount(item.amount));
    }

    void address(xmlNode* party, const std::string& postcode, const std::vector<std::string>& lines,
                 const std::string& city, const std::string& country) {
        xmlNode* address = group(party, "PostalTradeAddress");
        if (!postcode.empty()) text(address, "PostcodeCode", postcode);
        // Three address lines at most: any further ones join the third.
        constexpr const char* kLineNames[] = {"LineOne", "LineTwo", "LineThree"};
        std::string third;
        // Five lines a, b, c, d, e give LineOne "a", LineTwo "b" and LineThree "c, d, e". The
        // third is written after the loop, when all of its parts are known.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i < 2)
                text(address, kLineNames[i], lines[i]);
            else
                third += (third.empty() ? "" : ", ") + lines[i];
        }
        if (!third.empty()) text(address, kLineNames[2], third);
        if (!city.empty()) text(address, "CityName", city);
        text(address, "CountryID", country);
    }

    // The scheme tells the two numbers apart: VA marks a VAT ID, FC a local tax number.
    void taxRegistration(xmlNode* party, const char* scheme, const std::string& id) {
        xmlNode* node = text(group(party, "SpecifiedTaxRegistration"), "ID", id);
        attribute(node, "schemeID", scheme);
    }

    void agreement(xmlNode* agreement) {
        const BillingSettings& billing = data_.billing;
        const SellerDetails& seller = data_.seller;
        if (!billing.buyerReference.empty()) text(agreement, "BuyerReference", billing.buyerReference);
        // An invoice not subject to VAT must not name VAT IDs; the seller is then known by its tax number.
        const bool vatIds = billing.vatMode != VatMode::None;
        const bool sellerVatId = vatIds && !seller.vatId.empty();

        xmlNode* sellerParty = group(agreement, "SellerTradeParty");
        // The party's ID has to come before its name. With a VAT ID in use the tax number appears
        // only as a registration further down; without one it is written in both places, so the
        // seller can still be identified.
        if (!sellerVatId && !seller.taxNumber.empty()) text(sellerParty, "ID", seller.taxNumber);
        text(sellerParty, "Name", seller.legalName);
        address(sellerParty, seller.postcode,
                seller.street.empty() ? std::vector<std::string>{} : std::vector<std::string>{seller.street},
                seller.city, seller.countryCode);
        if (sellerVatId) taxRegistration(sellerParty, "VA", seller.vatId);
        if (!seller.taxNumber.empty()) taxRegistration(sellerParty, "FC", seller.taxNumber);

        xmlNode* buyerParty = group(agreement, "BuyerTradeParty");
        text(buyerParty, "Name", data_.clientName);
        // The client's address is free text, so its postcode and city cannot be told apart and
        // stay within the address lines; only the country is given separately.
        address(buyerParty, "", nonEmptyLines(data_.clientAddress), "", billing.buyerCountryCode);
        if (vatIds && !billing.clientVatId.empty()) taxRegistration(buyerParty, "VA", billing.clientVatId);
    }

    void settlement(xmlNode* settlement) {
        const std::string& currency = data_.billing.currency;
        text(settlement, "InvoiceCurrencyCode", currency);

        xmlNode* means = group(settlement, "SpecifiedTradeSettlementPaymentMeans");
        text(means, "TypeCode", "58");  // SEPA credit transfer
        text(group(means, "PayeePartyCreditorFinancialAccount"), "IBANID", data_.seller.iban);
        if (!data_.seller.bic.empty()) {
            text(group(means, "PayeeSpecifiedCreditorFinancialInstitution"), "BICID", data_.seller.bic);
        }

        const double net = data_.subtotal;
        // Net and VAT before any deposit. With 120.00 net, 22.80 VAT and a deposit of 100.00 the
        // grand total is 142.80, and the deposit is stated on its own below.
        const double grand = roundedSum(net, data_.vatAmount);
        xmlNode* breakdown = group(settlement, "ApplicableTradeTax");
        text(breakdown, "CalculatedAmount", amount(data_.vatAmount));
        text(breakdown, "TypeCode", "VAT");
        if (!vat_.exemptionReason.empty()) text(breakdown, "ExemptionReason", vat_.exemptionReason);
        text(breakdown, "BasisAmount", amount(net));
        text(breakdown, "CategoryCode", vat_.code);
        if (vat_.exemptionCode) text(breakdown, "ExemptionReasonCode", vat_.exemptionCode);
        if (vat_.rate) text(breakdown, "RateApplicablePercent", trimmedDecimal(*vat_.rate, 2));

        // The period is written only when both of its ends are known.
        if (!data_.periodStart.empty() && !data_.periodEnd.empty()) {
            xmlNode* period = group(settlement, "BillingSpecifiedPeriod");
            date(group(period, "StartDateTime"), data_.periodStart);
            date(group(period, "EndDateTime"), data_.periodEnd);
        }

        xmlNode* terms = group(settlement, "SpecifiedTradePaymentTerms");
        // Zero days changes the wording alone; the due date follows in either case.
        const int days = data_.billing.paymentTermsDays;
        text(
            terms, "Description",
            days == 0 ? std::string("Payment due on receipt") : "Payment due within " + std::to_string(days) + " days");
        date(group(terms, "DueDateDateTime"), data_.dueDate);

        xmlNode* sums = group(settlement, "SpecifiedTradeSettlementHeaderMonetarySummation");
        // No allowances or charges are written for the invoice as a whole, so the sum of the lines
        // and the taxable amount are the same figure.
        text(sums, "LineTotalAmount", amount(net));
        text(sums, "TaxBasisTotalAmount", amount(net));
        xmlNode* taxTotal = text(sums, "TaxTotalAmount", amount(data_.vatAmount));
        attribute(taxTotal, "currencyID", currency);
        text(sums, "GrandTotalAmount", amount(grand));
        if (data_.deposit > 0) text(sums, "TotalPrepaidAmount", amount(data_.deposit));
        // The standard expects this to be the grand total less the prepaid amount. It is taken
        // from the data as it stands, so whoever fills in `total` has to keep to that.
        text(sums, "DuePayableAmount", amount(data_.total));
    }

    // The sum in whole minor units, so that it is the exact sum of the two amounts written.
    double roundedSum(double a, double b) const {
        // Each amount is rounded before adding, as each is written rounded. At two decimals 1.004
        // and 1.004 are written as 1.00 and 1.00; added first they would give 2.008 and so 2.01,
        // but here 100 + 100 units give 2.00. A currency without decimals has a scale of 1.
        const double scale = std::pow(10.0, digits_);
        return static_cast<double>(std::llround(a * scale) + std::llround(b * scale)) / scale;
    }

    const InvoiceDocumentData& data_;
    const int digits_;
    const VatCategory vat_;
    xmlNs* rsm_ = nullptr;
    xmlNs* ram_ = nullptr;
    xmlNs* udt_ = nullptr;
};

}  // namespace

std::string eInvoiceXml(const InvoiceDocumentData& data) {
    return CiiWriter(data).write();
}

}  // namespace brindle
