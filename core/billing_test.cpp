#include "core/billing.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace brindle {
namespace {

TEST(Currencies, MinorDigitsAndCodesComeFromIcu) {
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
    EXPECT_TRUE(std::ranges::is_sorted(choices, {}, &CurrencyChoice::code));
    const auto euro = std::ranges::find(choices, "EUR", &CurrencyChoice::code);
    ASSERT_NE(euro, choices.end());
    EXPECT_EQ(euro->name, "Euro");
    EXPECT_TRUE(std::ranges::all_of(choices, [](const CurrencyChoice& c) { return isCurrencyCode(c.code); }));
}

// A stored value this version cannot bill with reads as the default, so the invoice still comes out.
TEST(BillingOf, ReadsWhatIsStoredAndDefaultsWhatCannotBeUsed) {
    const BillingSettings set = billingOf(Json::parse(
        R"({"currency":"EUR","invoiceLanguage":"de-DE","vatMode":"standard","vatRate":19,"clientVatId":"DE123456789",)"
        R"("vatExemptReason":"","paymentTermsDays":14})"));
    EXPECT_EQ(set.currency, "EUR");
    EXPECT_EQ(set.language, "de-DE");
    EXPECT_EQ(set.vatMode, VatMode::Standard);
    EXPECT_EQ(set.vatRate, 19);
    EXPECT_EQ(set.clientVatId, "DE123456789");
    EXPECT_EQ(set.paymentTermsDays, 14);

    const BillingSettings damaged = billingOf(Json::parse(
        R"({"currency":"XYZ","invoiceLanguage":"xx","vatMode":"half","vatRate":100.5,"paymentTermsDays":366})"));
    EXPECT_EQ(damaged.currency, "USD");
    EXPECT_EQ(damaged.language, "en-US");
    EXPECT_EQ(damaged.vatMode, VatMode::None);
    EXPECT_EQ(damaged.vatRate, 0);
    EXPECT_EQ(damaged.paymentTermsDays, 30);
}

TEST(BillingOf, OnlyAFieldWithAValueMakesABillingProject) {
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
        EXPECT_EQ(vatAmountOf(c.net, c.rate, c.digits), c.vat) << c.net << " at " << c.rate << "%";
    }
}

TEST(BillingRefusal, ReverseChargeNeedsTheClientsVatId) {
    BillingSettings billing;
    EXPECT_EQ(billingRefusal(billing), std::nullopt);
    billing.vatMode = VatMode::ReverseCharge;
    EXPECT_EQ(billingRefusal(billing), "Reverse charge needs the client's VAT ID: enter it in the project settings.");
    billing.clientVatId = "FR12345678901";
    EXPECT_EQ(billingRefusal(billing), std::nullopt);
}

}  // namespace
}  // namespace brindle
