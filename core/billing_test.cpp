/*
 * Checks the billing rules through the public functions, mostly with tables of inputs and expected
 * results. The settings cases start from JSON text, as a stored project would, and cover both
 * usable values and ones that must fall back to a default. The VAT cases sit on or near rounding
 * ties, and the IBAN cases differ from valid ones by a digit or by their shape. The refusal texts
 * are written out in full, so a change of wording fails here too. The currency cases depend on the
 * data of the ICU library in use.
 */
#include "core/billing.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace brindle {
namespace {

TEST(Currencies, MinorDigitsAndCodesComeFromIcu) {
    // The unknown codes fail for different reasons: never assigned, lower case, too short, too
    // long, retired and empty. Each must still give 2 digits and "$", so that a caller always has
    // something to print with.
    const struct {
        const char* code;
        bool known;
        int digits;
        const char* symbol;
    } cases[] = {
        {"JPY", true, 0, "¥"},   {"EUR", true, 2, "€"},   {"USD", true, 2, "$"},  {"KWD", true, 3, "KWD"},
        {"CHF", true, 2, "CHF"}, {"GBP", true, 2, "£"},   {"XYZ", false, 2, "$"}, {"eur", false, 2, "$"},
        {"EU", false, 2, "$"},   {"EURO", false, 2, "$"}, {"DEM", false, 2, "$"}, {"", false, 2, "$"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isCurrencyCode(c.code), c.known) << c.code;
        EXPECT_EQ(currencyMinorDigits(c.code), c.digits) << c.code;
        EXPECT_EQ(currencySymbol(c.code), c.symbol) << c.code;
    }
    const auto& choices = currencyChoices();
    // The lookup behind isCurrencyCode is a binary search, which would miss codes in an unsorted
    // list.
    EXPECT_TRUE(std::ranges::is_sorted(choices, {}, &CurrencyChoice::code));
    const auto euro = std::ranges::find(choices, "EUR", &CurrencyChoice::code);
    // Stops the test here, because the next line would otherwise read past the end of the list.
    ASSERT_NE(euro, choices.end());
    EXPECT_EQ(euro->name, "Euro");
    // Each offered choice must be found again by the search, so a user cannot pick a currency that
    // billingOf then replaces.
    EXPECT_TRUE(std::ranges::all_of(choices, [](const CurrencyChoice& c) { return isCurrencyCode(c.code); }));
}

// A stored value this version cannot bill with reads as the default, so the invoice still comes out.
TEST(BillingOf, ReadsWhatIsStoredAndDefaultsWhatCannotBeUsed) {
    // The rate is written as the integer 19 and must still be read as a percentage, while the
    // payment terms need an integer.
    const BillingSettings set = billingOf(Json::parse(
        R"({"currency":"EUR","invoiceLanguage":"de-DE","vatMode":"standard","vatRate":19,"clientVatId":"DE123456789",)"
        R"("vatExemptReason":"","paymentTermsDays":14})"));
    EXPECT_EQ(set.currency, "EUR");
    EXPECT_EQ(set.language, "de-DE");
    EXPECT_EQ(set.vatMode, VatMode::Standard);
    EXPECT_EQ(set.vatRate, 19);
    EXPECT_EQ(set.clientVatId, "DE123456789");
    EXPECT_EQ(set.paymentTermsDays, 14);

    // Each value is unusable in its own way: unknown texts for the first three, then a rate just
    // above 100 and a term one day above 365. None is clamped to the nearest limit.
    const BillingSettings damaged = billingOf(Json::parse(
        R"({"currency":"XYZ","invoiceLanguage":"xx","vatMode":"half","vatRate":100.5,"paymentTermsDays":366})"));
    EXPECT_EQ(damaged.currency, "USD");
    EXPECT_EQ(damaged.language, "en-US");
    EXPECT_EQ(damaged.vatMode, VatMode::None);
    EXPECT_EQ(damaged.vatRate, 0);
    EXPECT_EQ(damaged.paymentTermsDays, 30);
}

TEST(BillingOf, OnlyAFieldWithAValueMakesABillingProject) {
    // The rate and deposit of the first row are not billing members. 30 days and a 0 % rate equal
    // the defaults yet count, because it matters that they were set, not what they are. An array
    // has no members and so sets nothing.
    const std::pair<const char*, bool> cases[] = {
        {R"({"id":"p","rate":80,"deposit":10})", false},
        {R"({"currency":"","clientVatId":"","vatRate":null})", false},
        {R"({"currency":"EUR"})", true},
        {R"({"paymentTermsDays":30})", true},
        {R"({"vatRate":0})", true},
        {"[]", false},
    };
    for (const auto& [project, billing] : cases) EXPECT_EQ(hasBillingFields(Json::parse(project)), billing) << project;
}

TEST(VatAmount, RoundedOnceFromTheDecimalValues) {
    // Worked in minor units, 871.25 at 19 % is 87125 times 1900, or 165537500, which rounds to
    // 16554 cents. With no decimals, 10005 at 10 % is a tie and goes up to 1001. The negative row
    // shows that ties move away from zero and not upwards.
    const struct {
        double net;
        double rate;
        int digits;
        double vat;
    } cases[] = {
        {871.25, 19, 2, 165.54},  // 165.5375
        {100.10, 5, 2, 5.01},     // 5.005 exactly in decimals
        {0.10, 5, 2, 0.01},       // 0.005
        {0.09, 5, 2, 0.0},        // 0.0045
        {1000, 7.7, 2, 77.0},     {99.99, 0, 2, 0.0}, {99.99, 100, 2, 99.99}, {10'001, 10, 0, 1'000.0},  // 1000.1 yen
        {10'005, 10, 0, 1'001.0},                                                                        // 1000.5 yen
        {1.235, 10, 3, 0.124},                                                                           // 0.1235 dinar
        {-100.10, 5, 2, -5.01},
    };
    for (const auto& c : cases) {
        // Exact equality holds for these doubles because the result is a whole number of units
        // divided once by a power of ten, which gives the double nearest to the decimal, the same
        // one the literal stands for.
        EXPECT_EQ(vatAmountOf(c.net, c.rate, c.digits), c.vat) << c.net << " at " << c.rate << "%";
    }
}

TEST(BillingRefusal, ReverseChargeNeedsTheClientsVatId) {
    BillingSettings billing;
    // The default mode is None, where a missing client VAT ID is no obstacle.
    EXPECT_EQ(billingRefusal(billing), std::nullopt);
    billing.vatMode = VatMode::ReverseCharge;
    EXPECT_EQ(billingRefusal(billing), "Reverse charge needs the client's VAT ID: enter it in the project settings.");
    // Any text that is not empty lifts the refusal; the ID's format is not looked at.
    billing.clientVatId = "FR12345678901";
    EXPECT_EQ(billingRefusal(billing), std::nullopt);
}

TEST(SellerDetails, ExtraFieldsAreStoredOnlyWhenSet) {
    // Comparing the dumped text fixes the order of the keys as well as their presence. The seven
    // details not given here are empty and must leave no key behind.
    EXPECT_EQ(sellerDetailsJson({"PT123456789", "12/345"}).dump(), R"({"vatId":"PT123456789","taxNumber":"12/345"})");
    // The tax number is left empty on purpose: it must still be written, unlike an empty detail
    // that only an e-invoice needs.
    const SellerDetails full{"FR40303265045", "",      "Atelier SARL", "3 rue des Lilas",
                             "75011",         "Paris", "FR",           "FR7630006000011234567890189",
                             "AGRIFRPP"};
    const Json stored = sellerDetailsJson(full);
    EXPECT_EQ(stored.dump(),
              R"({"vatId":"FR40303265045","taxNumber":"","legalName":"Atelier SARL","street":"3 rue des Lilas",)"
              R"("postcode":"75011","city":"Paris","countryCode":"FR","iban":"FR7630006000011234567890189",)"
              R"("bic":"AGRIFRPP"})");
    const SellerDetails read = sellerDetailsOf(stored);
    EXPECT_EQ(read.legalName, full.legalName);
    EXPECT_EQ(read.postcode, full.postcode);
    EXPECT_EQ(read.iban, full.iban);
    EXPECT_EQ(read.bic, full.bic);
    // A key absent from the stored object reads as empty text, so older or shorter records need no
    // conversion.
    EXPECT_EQ(sellerDetailsOf(Json::parse(R"({"vatId":"X"})")).city, "");
}

TEST(BillingOf, TheEInvoiceFieldsCountOnlyWithAValue) {
    const BillingSettings set =
        billingOf(Json::parse(R"({"eInvoice":true,"buyerCountryCode":"de","buyerReference":"991-1"})"));
    EXPECT_TRUE(set.eInvoice);
    // Stored in lower case and read back in upper case, since billingOf passes the code through
    // checkedCountryCode.
    EXPECT_EQ(set.buyerCountryCode, "DE");
    EXPECT_EQ(set.buyerReference, "991-1");
    // The text "true" is not the boolean true and leaves the option off.
    EXPECT_FALSE(billingOf(Json::parse(R"({"eInvoice":"true","buyerCountryCode":"DEU"})")).eInvoice);
    EXPECT_EQ(billingOf(Json::parse(R"({"buyerCountryCode":"DEU"})")).buyerCountryCode, "");
    EXPECT_TRUE(hasBillingFields(Json::parse(R"({"eInvoice":true})")));
    EXPECT_FALSE(hasBillingFields(Json::parse(R"({"eInvoice":"","buyerReference":""})")))
        << "an option turned off leaves no billing field";
}

TEST(CheckedFields, CountryCodesAndIbansAsTyped) {
    // Each text goes through both checks, so a row shows what one takes and the other refuses. "É"
    // is two bytes in UTF-8 and would pass on length alone; the letter test refuses it. The valid
    // IBANs run from 15 to 31 characters, with letters inside the account part in some, and the
    // last row has the right characters with the country code out of place.
    const struct {
        std::string_view text;
        std::optional<std::string> country;  // none: refused
        std::optional<std::string> iban;
    } cases[] = {
        {"", "", ""},
        {" de ", "DE", std::nullopt},
        {"D1", std::nullopt, std::nullopt},
        {"DEU", std::nullopt, std::nullopt},
        {"É", std::nullopt, std::nullopt},
        {"DE89 3704 0044 0532 0130 00", std::nullopt, "DE89370400440532013000"},
        {"de89370400440532013000", std::nullopt, "DE89370400440532013000"},
        {"DE88 3704 0044 0532 0130 00", std::nullopt, std::nullopt},  // a check digit off
        {"DE89 3704 0044 0532 0130 01", std::nullopt, std::nullopt},  // a digit off
        {"DE89-3704-0044-0532-0130-00", std::nullopt, std::nullopt},
        {"GB82 WEST 1234 5698 7654 32", std::nullopt, "GB82WEST12345698765432"},
        {"NO9386011117947", std::nullopt, "NO9386011117947"},
        {"MT84MALT011000012345MTLCAST001S", std::nullopt, "MT84MALT011000012345MTLCAST001S"},
        {"89DE370400440532013000", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto country = checkedCountryCode(c.text);
        EXPECT_EQ(country ? std::optional(*country) : std::nullopt, c.country) << c.text;
        // The error may be read only when there is no value, hence the condition.
        if (!country) {
            EXPECT_EQ(country.error(), "Country code must be two letters, such as DE.");
        }
        const auto iban = checkedIban(c.text);
        EXPECT_EQ(iban ? std::optional(*iban) : std::nullopt, c.iban) << c.text;
        if (!iban) {
            EXPECT_EQ(iban.error(), "IBAN is not valid: check its letters and digits.");
        }
    }
}

// The first field an e-invoice lacks, in the order the user fills them in; nothing while the option is off.
TEST(EInvoiceMissing, NamesTheFirstMissingField) {
    // Tax number, street, postcode, city and BIC are empty here, and the details still count as
    // complete.
    const SellerDetails complete{"DE123456789", "", "Lumen GmbH", "", "", "", "DE", "DE89370400440532013000", ""};
    BillingSettings billing;
    billing.currency = "EUR";
    billing.vatMode = VatMode::Standard;
    billing.vatRate = 19;
    billing.buyerCountryCode = "FR";
    billing.clientVatId = "FR40303265045";
    EXPECT_EQ(eInvoiceMissing(billing, {}, ""), std::nullopt) << "the option is off";
    billing.eInvoice = true;
    // The starting point has to pass, or the cases below could not blame their one change for the
    // message.
    EXPECT_EQ(eInvoiceMissing(billing, complete, "Client SA"), std::nullopt);

    // Works on fresh copies, so no change carries over into the next case. "(nothing)" stands for
    // an empty result and lets both outcomes be compared as text.
    const auto without = [&](auto change) {
        BillingSettings b = billing;
        SellerDetails s = complete;
        std::string client = "Client SA";
        change(b, s, client);
        return eInvoiceMissing(b, s, client).value_or("(nothing)");
    };
    using B = BillingSettings;
    using S = SellerDetails;
    using C = std::string;
    EXPECT_EQ(without([](B&, S& s, C&) { s.legalName = ""; }), "E-invoice: the seller's legal name is missing");
    // With the whole seller empty, the legal name is reported because it is tested first.
    EXPECT_EQ(without([](B&, S& s, C&) { s = {}; }), "E-invoice: the seller's legal name is missing");
    EXPECT_EQ(without([](B&, S& s, C&) { s.countryCode = ""; }), "E-invoice: the seller's country code is missing");
    EXPECT_EQ(without([](B&, S& s, C&) { s.vatId = ""; }), "E-invoice: the seller's VAT ID or tax number is missing");
    // Under standard VAT either of the two numbers identifies the seller.
    EXPECT_EQ(without([](B&, S& s, C&) { s.vatId = "", s.taxNumber = "12/345"; }), "(nothing)");
    EXPECT_EQ(without([](B& b, S&, C&) { b.vatMode = VatMode::None; }), "E-invoice: the seller's tax number is missing")
        << "without VAT the VAT ID cannot stand for the seller";
    EXPECT_EQ(without([](B&, S&, C& c) { c = ""; }), "E-invoice: the client's name is missing");
    EXPECT_EQ(without([](B& b, S&, C&) { b.buyerCountryCode = ""; }),
              "E-invoice: the client's country code is missing");
    // The client's VAT ID must be cleared as well, because the shared settings carry one.
    EXPECT_EQ(without([](B& b, S&, C&) { b.vatMode = VatMode::ReverseCharge, b.clientVatId = ""; }),
              "E-invoice: the client's VAT ID is missing");
    // No exemption reason was set in the shared settings, so changing the mode is enough.
    EXPECT_EQ(without([](B& b, S&, C&) { b.vatMode = VatMode::Exempt; }),
              "E-invoice: the VAT exemption reason is missing");
    EXPECT_EQ(without([](B& b, S&, C&) { b.vatRate = 0; }), "E-invoice: the VAT rate is missing");
    EXPECT_EQ(without([](B&, S& s, C&) { s.iban = ""; }), "E-invoice: the IBAN is missing");
    // KWD has three decimals, one more than allowed; JPY below has none and passes.
    EXPECT_EQ(without([](B& b, S&, C&) { b.currency = "KWD"; }),
              "E-invoice: amounts in KWD have more decimals than an e-invoice allows");
    EXPECT_EQ(without([](B& b, S&, C&) { b.currency = "JPY"; }), "(nothing)");
}

}  // namespace
}  // namespace brindle
