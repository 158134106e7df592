// Writes the e-invoice XML of a table of invoices for einvoice_validation_test.py, which runs the EN 16931 rules
// on each: every VAT mode with and without a deposit in euros and in yen (no decimals), a client with awkward
// text, and 200 line items.
//
//   einvoice_validation_writer <folder>   writes the XML files there and manifest.json naming them with their
//                                         client's name

#include "core/json.hpp"
#include "invoicing/einvoice_xml.hpp"
#include "invoicing/testing/sample_einvoice.hpp"

#include <fstream>
#include <iostream>
#include <string>

namespace {

using brindle::LineItem;
using brindle::VatMode;
using brindle::testing::EInvoiceCase;

struct Written {
    std::string folder;
    brindle::Json manifest = brindle::Json::array();

    bool write(const std::string& name, const brindle::InvoiceDocumentData& data) {
        std::ofstream file(folder + "/" + name + ".xml", std::ios::binary);
        file << brindle::eInvoiceXml(data);
        manifest.push_back({{"file", name + ".xml"}, {"clientName", data.clientName}});
        return static_cast<bool>(file);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: einvoice_validation_writer <folder>\n";
        return 2;
    }
    Written written{argv[1]};
    bool ok = true;
    const std::pair<VatMode, const char*> modes[] = {{VatMode::Standard, "standard"},
                                                     {VatMode::Exempt, "exempt"},
                                                     {VatMode::ReverseCharge, "reverse-charge"},
                                                     {VatMode::None, "no-vat"}};
    for (const auto& [mode, modeName] : modes) {
        for (const bool deposit : {false, true}) {
            // Odd hours at odd rates, so that line amounts and VAT are rounded to the currency's unit.
            const EInvoiceCase euros{
                mode, "EUR", deposit ? 500.0 : 0.0, {{"Design", 12.25, 87.35, 0}, {"Build", 30.75, 91.17, 0}}};
            const EInvoiceCase yen{
                mode, "JPY", deposit ? 50000.0 : 0.0, {{"Design", 12.25, 9333, 0}, {"Build", 30.75, 9517, 0}}};
            const std::string suffix = std::string(modeName) + (deposit ? "-deposit" : "");
            ok &= written.write("eur-" + suffix, brindle::testing::sampleEInvoice(euros));
            ok &= written.write("jpy-" + suffix, brindle::testing::sampleEInvoice(yen));
        }
    }

    brindle::InvoiceDocumentData awkward = brindle::testing::sampleEInvoice({});
    awkward.clientName = "Müller & Söhne <GmbH> \"]]>\" 😀👩‍💻 شركة الشمال עולם";
    awkward.clientAddress = "Straße 1 & 2\n<Hof>";
    awkward.lineItems[0].description = "a < b && c > d ]]> \x01\x1F tab\there";
    awkward.seller.legalName = "L'Atelier \"Lumen\" & Co";
    ok &= written.write("awkward-text", awkward);

    EInvoiceCase many;
    many.items.clear();
    for (int i = 0; i < 200; ++i)
        many.items.push_back({"Task " + std::to_string(i + 1), 0.25 * (i % 13 + 1), 87.35, 0});
    ok &= written.write("200-lines", brindle::testing::sampleEInvoice(many));

    std::ofstream manifest(written.folder + "/manifest.json", std::ios::binary);
    manifest << written.manifest.dump();
    return ok && manifest ? 0 : 1;
}
