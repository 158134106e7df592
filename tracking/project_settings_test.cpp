/*
 * Checks the settings conversions in both directions, then adding and renaming projects on a real
 * tracker. The first group calls free functions with tables of typed texts and expected JSON or
 * refusals, and needs no set-up. The PanelOperations tests run against an in-memory store and
 * fakes, so they can look at what was stored as well as at what the tracker holds. In the tables,
 * the streamed text names the row that failed.
 */
#include "tracking/project_settings.hpp"

#include "core/billing.hpp"
#include "core/records.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"

#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(ProjectSettings, NewProjectsCycleThroughThePalette) {
    // Indexes 0 and 9 are the two ends of the palette; a count of 10 wraps round, since 10 % 10 is
    // 0.
    EXPECT_EQ(newProjectColor(0), "red");
    EXPECT_EQ(newProjectColor(3), "yellow");
    EXPECT_EQ(newProjectColor(9), "cyan");
    EXPECT_EQ(newProjectColor(10), "red");
}

TEST(ProjectSettings, NumberFieldsReadDecimalNumbersOrZero) {
    // Rows expecting 0 for non-empty text cover the ways to be unreadable: a comma, words, a
    // second number, a hexadecimal prefix, trailing letters, and a sign, point or exponent without
    // digits. "1e999" differs, being well formed but out of range.
    const std::pair<const char*, double> cases[] = {
        {"75", 75}, {"12.5", 12.5},  {" 75 ", 75},   {"-5", -5},       {"+5", 5},   {".5", 0.5},
        {"5.", 5},  {"1e3", 1000},   {"1E-2", 0.01}, {"1e308", 1e308}, {"", 0},     {"12,5", 0},
        {"NaN", 0}, {"Infinity", 0}, {"inf", 0},     {"1e999", 0},     {"0x10", 0}, {"12abc", 0},
        {"-", 0},   {".", 0},        {"1e", 0},      {"1 2", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(readDecimal(text), value) << text;
}

TEST(ProjectSettings, SettingsChangesStoreTextsAndNumbers) {
    // Comparing the result with a Json is true only when it holds a value, so an unexpected
    // refusal fails the test instead of throwing.
    EXPECT_EQ(settingsChange("rate", "12,5"), Json::parse(R"({"rate":0})"));
    EXPECT_EQ(settingsChange("deposit", "500"), Json::parse(R"({"deposit":500.0})"));
    EXPECT_EQ(settingsChange("clientAddress", "1 Main St\nTown"),
              Json::parse(R"({"clientAddress":"1 Main St\nTown"})"));
    EXPECT_EQ(settingsChange("clientName", ""), Json::parse(R"({"clientName":""})"));
    // "name" is a real project field, yet it is refused here because it changes through
    // renameProject. The empty name guards against a spare slot in the field lists.
    for (const char* field : {"name", "color", "id", ""}) {
        const auto refused = settingsChange(field, "x");
        // Asserts rather than expects, because reading error() from a result that holds a value is
        // undefined.
        ASSERT_FALSE(refused) << field;
        EXPECT_EQ(refused.error(), "invalid args: `field` must be a project settings field");
    }
}

TEST(ProjectSettings, ADepositIsNeverNegativeNorBeyondTheRangeOfNumbers) {
    // " -5 " shows that white space is trimmed before the sign is looked at, and "-1e999" that the
    // size is judged after the sign is removed.
    for (const char* text : {"-100", "-0.01", " -5 ", "NaN", "Infinity", "-Infinity", "+Infinity", "1e999", "-1e999"}) {
        const auto refused = settingsChange("deposit", text);
        ASSERT_FALSE(refused) << text;
        EXPECT_EQ(refused.error(), "Deposit must be an amount of 0 or more.") << text;
    }
    // "-0" has a sign but takes nothing away, and "1e-999" is out of range only by being too
    // small, so both are stored as 0. "12.345" shows that amounts are not rounded to two decimals.
    const std::pair<const char*, double> stored[] = {{"12.345", 12.345}, {"0", 0},      {"-0", 0},       {"", 0},
                                                     {"abc", 0},         {"1e-999", 0}, {"0.125", 0.125}};
    for (const auto& [text, value] : stored) {
        EXPECT_EQ(settingsChange("deposit", text), Json({{"deposit", value}})) << text;
    }
    EXPECT_EQ(settingsChange("rate", "-40"), Json::parse(R"({"rate":-40.0})")) << "only the deposit is refused";
}

TEST(ProjectSettings, BillingFieldsAreCheckedAsTyped) {
    // An emptied field is stored as "", not as 0, which keeps an unset VAT rate apart from a typed
    // "0". The last two rows contrast the trimmed VAT ID, whose inner space stays, with the
    // exemption reason, which keeps its outer spaces.
    const std::tuple<const char*, const char*, const char*> stored[] = {
        {"currency", " eur ", R"({"currency":"EUR"})"},
        {"currency", "", R"({"currency":""})"},
        {"invoiceLanguage", "de-DE", R"({"invoiceLanguage":"de-DE"})"},
        {"vatMode", "exempt", R"({"vatMode":"exempt"})"},
        {"vatRate", "19", R"({"vatRate":19.0})"},
        {"vatRate", " 7.75 ", R"({"vatRate":7.75})"},
        {"vatRate", "100.00", R"({"vatRate":100.0})"},
        {"vatRate", "0", R"({"vatRate":0.0})"},
        {"vatRate", "", R"({"vatRate":""})"},
        {"paymentTermsDays", "365", R"({"paymentTermsDays":365})"},
        {"paymentTermsDays", "0", R"({"paymentTermsDays":0})"},
        {"clientVatId", "  FR 123 ", R"({"clientVatId":"FR 123"})"},
        {"vatExemptReason", " Art. 132 ", R"({"vatExemptReason":" Art. 132 "})"},
    };
    for (const auto& [field, text, change] : stored)
        EXPECT_EQ(settingsChange(field, text), Json::parse(change)) << text;

    // The rates fail for different reasons: "100.01" is well formed but above 100, "100.001" has
    // three decimals, and readDecimal alone would accept "1e1" and "5.". For the days, "1e2" fits
    // the three-character limit and fails on its letter.
    const std::tuple<const char*, const char*, std::string_view> refused[] = {
        {"vatRate", "-1", kVatRateRefusal},
        {"vatRate", "100.001", kVatRateRefusal},
        {"vatRate", "100.01", kVatRateRefusal},
        {"vatRate", "NaN", kVatRateRefusal},
        {"vatRate", "abc", kVatRateRefusal},
        {"vatRate", "1e1", kVatRateRefusal},
        {"vatRate", "19,5", kVatRateRefusal},
        {"vatRate", "5.", kVatRateRefusal},
        {"currency", "XYZ", kCurrencyRefusal},
        {"currency", "EURO", kCurrencyRefusal},
        {"invoiceLanguage", "xx", kLanguageRefusal},
        {"invoiceLanguage", "de", kLanguageRefusal},
        {"vatMode", "reverse", kVatModeRefusal},
        {"paymentTermsDays", "366", kPaymentTermsRefusal},
        {"paymentTermsDays", "-1", kPaymentTermsRefusal},
        {"paymentTermsDays", "14.5", kPaymentTermsRefusal},
        {"paymentTermsDays", "1e2", kPaymentTermsRefusal},
    };
    for (const auto& [field, text, message] : refused) {
        const auto change = settingsChange(field, text);
        ASSERT_FALSE(change) << field << " " << text;
        EXPECT_EQ(change.error(), message) << field << " " << text;
    }
    // The loop compares with the constants themselves and would pass whatever they said, so this
    // line pins the wording that users see.
    EXPECT_EQ(kVatRateRefusal, "VAT rate must be a number from 0 to 100 with up to two decimals.");
}

// Turning the option off stores "" rather than false, so that a project never turned on stays without billing fields.
TEST(ProjectSettings, EInvoiceFieldsAreCheckedAsTyped) {
    const std::tuple<const char*, const char*, const char*> stored[] = {
        {"eInvoice", "true", R"({"eInvoice":true})"},
        {"eInvoice", "false", R"({"eInvoice":""})"},
        {"eInvoice", "", R"({"eInvoice":""})"},
        {"buyerCountryCode", " fr ", R"({"buyerCountryCode":"FR"})"},
        {"buyerCountryCode", "", R"({"buyerCountryCode":""})"},
        {"buyerReference", " 04011000-1234512345-06 ", R"({"buyerReference":"04011000-1234512345-06"})"},
    };
    for (const auto& [field, text, change] : stored)
        EXPECT_EQ(settingsChange(field, text), Json::parse(change)) << field << " " << text;
    // "FRA" is too long and "F1" has the right length but a digit. "yes" shows that the option is
    // matched by exact words rather than by meaning.
    const std::tuple<const char*, const char*, std::string_view> refused[] = {
        {"buyerCountryCode", "FRA", kCountryCodeRefusal},
        {"buyerCountryCode", "F1", kCountryCodeRefusal},
        {"eInvoice", "yes", "invalid args: `text` must be true, false or empty"},
    };
    for (const auto& [field, text, message] : refused) {
        const auto change = settingsChange(field, text);
        ASSERT_FALSE(change) << field << " " << text;
        EXPECT_EQ(change.error(), message) << field << " " << text;
    }
    EXPECT_EQ(eInvoiceFormView(Json::parse(R"({"eInvoice":true,"buyerCountryCode":"FR"})")),
              Json::parse(R"({"eInvoice":true,"buyerCountryCode":"FR","buyerReference":""})"));
    // The stored "" of an option that was turned off comes back as a real false, so the form gets
    // a boolean in either state.
    EXPECT_EQ(eInvoiceFormView(Json::parse(R"({"eInvoice":""})"))["eInvoice"], false);
}

TEST(ProjectSettings, AClientVatIdThatLooksWrongIsWarnedAboutOnly) {
    // A null second entry means no warning. "NL123456789B01" has a letter among its 12 characters
    // and is fine, while "IT1234567890/" has the right length of 11 and fails on the slash alone.
    const std::pair<const char*, const char*> cases[] = {
        {"", nullptr},
        {"DE123456789", nullptr},
        {"de 123 456 789", nullptr},
        {"FR12345678901", nullptr},
        {"NL123456789B01", nullptr},
        {"CHE-123.456.789", nullptr},
        {"DE12345", "This does not look like a VAT ID of DE. Please check it."},
        {"IT1234567890/", "This does not look like a VAT ID of IT. Please check it."},
        {"123456789", "This VAT ID does not start with a known country code, such as DE or FR. Please check it."},
        {"Q", "This VAT ID does not start with a known country code, such as DE or FR. Please check it."},
    };
    for (const auto& [id, warning] : cases) {
        // The null check comes first because building a std::string from a null pointer is
        // undefined.
        EXPECT_EQ(vatIdWarning(id), warning ? std::optional<std::string>(warning) : std::nullopt) << id;
    }
}

TEST(ProjectSettings, TheFormShowsMissingEmptyAndZeroAsEmptyFields) {
    // The prefix is a number here, as restored data may have it, and must show as "7". The markup
    // in the name has to come back unchanged, so the form view does no escaping.
    const Json project = Json::parse(R"({"id":"1","name":"<b>Site</b>","color":"red","rate":0,"deposit":12.5,
        "clientName":"","clientAddress":"1 Main St\nTown","invoicePrefix":7})");
    EXPECT_EQ(settingsFormView(project),
              Json::parse(R"({"name":"<b>Site</b>","rate":"","clientName":"","clientAddress":"1 Main St\nTown",)"
                          R"("clientEmail":"","invoicePrefix":"7","defaultWorkDescription":"","deposit":"12.5"})"));
    EXPECT_EQ(settingsFormView(Json::parse(R"({"rate":1e21,"deposit":75})"))["rate"], "1e+21");
    EXPECT_EQ(settingsFormView(Json::parse(R"({"rate":1e21,"deposit":75})"))["deposit"], "75");
}

// Members are initialised in the order they are declared, so the store and the fakes must stand
// above the model, and the model and dialogs above the tracker. The constructor body then loads
// the model before it opens the tracker.
struct PanelOperations : ::testing::Test {
    PanelOperations() {
        model.load();
        tracker.open();
    }
    // Reads the stored text itself, past the tracker, and gives empty text when the key has no
    // value.
    std::string storedProjects() { return store.get(keys::projects).value().value_or(""); }

    testing::MemoryStore store;
    testing::RecordingBackupScheduler backup;
    testing::RecordingConsole console;
    testing::FakeClock clock;
    testing::InlineBackground background;
    AppModel model{store, backup, background, console};
    testing::ScriptedDialogs dialogs;
    TimeTracker tracker{model, store, clock, console, dialogs};
};

TEST_F(PanelOperations, AddingKeepsTheNameAsTypedAndRenamingTrimsIt) {
    EXPECT_EQ(addProjectNamed(tracker, "   "), std::nullopt);
    // A freshly opened tracker already holds three projects, so the blank name added nothing, and
    // the next project takes palette index 3, "yellow".
    EXPECT_EQ(tracker.projects().size(), 3u);

    const auto id = addProjectNamed(tracker, "  Site  ");
    ASSERT_TRUE(id);
    EXPECT_EQ(tracker.projects().back()->text(), R"({"id":")" + *id + R"(","name":"  Site  ","color":"yellow"})");

    renameProject(tracker, *id, " \t");
    EXPECT_EQ(ProjectRecord(tracker.projects().back()->json()).name(), "  Site  ");
    renameProject(tracker, *id, "  Site  ");
    EXPECT_EQ(ProjectRecord(tracker.projects().back()->json()).name(), "Site");
    // Looks in the store, so the trimmed name must have been written there and not just changed in
    // memory.
    EXPECT_EQ(storedProjects().find("  Site"), std::string::npos);
}

TEST_F(PanelOperations, TheColourFollowsTheCountSoTheEleventhProjectIsRedAgain) {
    // Starts at 3 for the projects already present: the eight additions bring the total to eleven,
    // so indexes 9 and 10 below are the tenth and eleventh projects.
    for (int n = 3; n < 11; ++n) {
        clock.advance(1);
        ASSERT_TRUE(addProjectNamed(tracker, "P" + std::to_string(n)));
    }
    EXPECT_EQ(ProjectRecord(tracker.projects()[9]->json()).color(), "cyan");
    EXPECT_EQ(ProjectRecord(tracker.projects()[10]->json()).color(), "red");
}

}  // namespace
}  // namespace brindle
