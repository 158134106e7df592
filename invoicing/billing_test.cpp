/*
 * Runs invoicing over an in-memory store with a settable clock, scripted save dialogs and captured
 * files. Projects and time entries go in as JSON, an invoice is drafted or generated, and the
 * views, stored records, CSV, XML and files are compared with exact expected values. The tests
 * share the BillingStore fixture, whose load fills the store before the model and the manager read
 * it; a test that changes the store afterwards loads or opens them again. Data without billing
 * settings is held to recorded output in testdata, data with them mainly to literals.
 */
#include "core/backup_file.hpp"
#include "core/json_text.hpp"
#include "core/records.hpp"
#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "invoicing/csv_export.hpp"
#include "invoicing/einvoice_export.hpp"
#include "invoicing/einvoice_xml.hpp"
#include "invoicing/invoice_history.hpp"
#include "invoicing/invoice_manager.hpp"
#include "invoicing/invoice_reprint.hpp"
#include "invoicing/testing/invoice_world.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace brindle {
namespace {

using testing::localMoment;

// A store and an invoice manager over it, with a save dialog that always answers.
struct BillingStore : ::testing::Test, testing::InvoiceWorld {
    // The clock stands at noon in Berlin on 31 March 2025, which is 10:00 UTC under summer time.
    // In milliseconds since 1970 that is 1743415200000, the id the stored record is expected to
    // carry, and the invoice date and number follow from the same moment.
    BillingStore() : InvoiceWorld("Europe/Berlin", {2025, 3, 31, 12, 0}) {}
    // All three lists must be in the store before the model and the manager are told to read. Each
    // list is replaced whole, so a test can load once per case, and leaving out `invoices` starts
    // with none.
    void load(std::string_view projects, std::string_view entries, std::string_view invoices = "[]") {
        store.set(keys::projects, projects);
        store.set(keys::timeEntries, entries);
        store.set(keys::invoices, invoices);
        model.load();
        manager.open();
    }
    std::optional<GenerateOutcome> generate(const InvoicePeriod& period) {
        // The dialog's answer is queued before generating. The callback writes to a local
        // variable, so it has to run before this method returns; an empty result means it did not,
        // which is different from an outcome that carries an error.
        dialogs.saveAnswers.push_back(std::optional<std::string>("/home/ana/invoice.pdf"));
        std::optional<GenerateOutcome> outcome;
        manager.generate(period, [&](GenerateOutcome o) { outcome = std::move(o); });
        return outcome;
    }
    // A key without a value reads as an empty text.
    std::string stored(std::string_view key) { return store.get(key).value().value_or(""); }
};

// Needs BRINDLE_SOURCE_DIR in the environment, since its value goes straight into a std::string.
// Binary mode keeps the line ends as they are in the file, because the text is compared byte for
// byte. A file that cannot be opened reads as an empty text.
std::string testdata(const std::string& name) {
    const std::string path = std::string(std::getenv("BRINDLE_SOURCE_DIR")) + "/invoicing/testdata/" + name;
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

// Projects made before billing settings existed: a deposit, a rate with cents that splits unevenly over two lines,
// an "ignored" invoice that frees its time. Everything they produce was written by the code of the time into
// testdata/without_billing.txt.
constexpr std::string_view kOldProjects =
    R"([{"id":"p","name":"Web","color":"blue","rate":87.35,"clientName":"Acme","clientAddress":"1 Road\nTown",)"
    R"("deposit":12.345,"invoicePrefix":"W-","defaultWorkDescription":"Design"},)"
    R"({"id":"q","name":"Ops","color":"red","rate":40,"clientName":"Beta","clientAddress":"2 Lane"}])";
// A timeSlot counts quarter-hours from midnight, so 36 is 09:00. Project "p" has two entries
// described as "Review" and two without a description, half an hour each; half an hour at 87.35 is
// 43.675, so the two lines cannot be equal cent amounts that add up to 87.35.
constexpr std::string_view kOldEntries =
    R"([{"id":"a","projectId":"p","day":"2025-03-03","timeSlot":36},)"
    R"({"id":"b","projectId":"p","day":"2025-03-03","timeSlot":37,"description":"Review"},)"
    R"({"id":"c","projectId":"p","day":"2025-03-04","timeSlot":38},)"
    R"({"id":"d","projectId":"q","day":"2025-03-04","timeSlot":40},)"
    R"({"id":"e","projectId":"p","day":"2025-03-05","timeSlot":41,"description":"Review"}])";
constexpr std::string_view kOldInvoices =
    R"([{"id":"1","projectId":"q","invoiceNumber":"INV-202502-001","invoiceDate":"2025-02-28",)"
    R"("dueDate":"2025-03-30","periodStart":"2025-02-01","periodEnd":"2025-02-28","hours":0.25,"rate":40,)"
    R"("subtotal":10,"deposit":0,"total":10,"status":"ignored","timeEntryIds":["d"]}])";

// What the old projects show and store when March's invoice of "Web" is made, as testdata/without_billing.txt has it.
std::string producedForMarch(BillingStore& s) {
    const InvoicePeriod march{"p", "2025-03-01", "2025-03-31"};
    // The view is taken before generating, while the March time of "p" is still unbilled; the
    // sections below are taken afterwards and show the new invoice.
    const Json before = s.manager.createView(march);
    const auto outcome = s.generate(march);
    // A fatal assertion needs a function that returns void, so a failed generation is returned as
    // text and its reason shows up in the caller's comparison.
    if (!outcome || !outcome->filePath) return "no invoice: " + (outcome ? outcome->error : "no answer");
    // The new invoice is expected at the end of the list, which is why the details below come from
    // back().
    const Json& invoices = s.manager.invoices();
    std::string actual = "create view\n" + toJsonText(before) + "\n";
    actual += "stored invoices\n" + s.stored(keys::invoices) + "\n";
    actual += "history\n" + toJsonText(HistoryRows(invoices, s.model.projects()).view(0, 10)) + "\n";
    actual += "details\n" + toJsonText(invoiceDetails(invoices.back(), s.model.projects())) + "\n";
    actual += "invoices csv\n" + invoicesCsv(s.model.projects(), invoices) + "\n";
    actual += "time entries csv\n" + timeEntriesCsv(s.model.projects(), s.model.timeEntries(), invoices) + "\n";
    return actual;
}

TEST_F(BillingStore, AProjectWithoutBillingSettingsProducesWhatItDidBefore) {
    load(kOldProjects, kOldEntries, kOldInvoices);
    EXPECT_EQ(producedForMarch(*this), testdata("without_billing.txt"));
}

// testdata/backup_before_billing.json holds the same store as a backup file of the time: restored, it is kept
// whole (a backup written from it is the same file) and bills as it did.
TEST_F(BillingStore, ABackupFromBeforeBillingSettingsRestoresToTheSameOutput) {
    const std::string file = testdata("backup_before_billing.json");
    const auto entries = readBackupFile(file);
    ASSERT_TRUE(entries);
    // The backup brings its own keys, so they go straight into the store instead of through load.
    for (const auto& [key, value] : *entries) store.set(key, value);
    model.load();
    manager.open();
    // This has to come before producedForMarch, which issues an invoice and so changes the store.
    EXPECT_EQ(backupFileText(backupSnapshot(store.entries)), file);
    EXPECT_EQ(producedForMarch(*this), testdata("without_billing.txt"));
}

// 41 quarter-hours of "eu" on 3 March 2025: 10.25 h at 85.00 EUR.
std::string quarterHours(std::string_view projectId, int count) {
    // Slots run from 0 to `count` - 1 on one day, and a day holds 96 of them. The ids join the
    // project's id and the slot ("eu0", "eu1"), so they stay unique; a count of 0 gives an empty
    // list.
    std::string entries = "[";
    for (int slot = 0; slot < count; ++slot) {
        if (slot > 0) entries += ",";
        entries += R"({"id":")" + std::string(projectId) + std::to_string(slot) + R"(","projectId":")" +
                   std::string(projectId) + R"(","day":"2025-03-03","timeSlot":)" + std::to_string(slot) + "}";
    }
    return entries + "]";
}

// `billing` is spliced in as bare JSON members. It must hold at least one and have no comma at
// either end, because the text before it already ends in a comma and the closing brace follows
// directly.
std::string euProject(std::string_view billing) {
    return R"([{"id":"eu","name":"Berlin","color":"blue","rate":85,"clientName":"Kunde GmbH",)"
           R"("clientAddress":"Weg 1\nBerlin",)" +
           std::string(billing) + "}]";
}

const InvoicePeriod kEuMarch{"eu", "2025-03-01", "2025-03-31"};

TEST_F(BillingStore, StandardVatIsChargedOnTheNetAndStoredWithWhatWasPrinted) {
    load(euProject(R"("currency":"EUR","invoiceLanguage":"de-DE","vatMode":"standard","vatRate":19,)"
                   R"("clientVatId":"DE123456789","paymentTermsDays":14)"),
         quarterHours("eu", 41));
    // The value is itself JSON, hence the quotes inside the raw literal and the \n left for the
    // JSON parser. load has already opened the manager, so it is opened again to read the header
    // block.
    store.set(keys::headerBlock, R"("Ana Lima\nPorto")");
    manager.open();
    manager.setSellerDetails({"PT123456789", "123/456"});

    // 41 quarter-hours are 10.25 h, and at 85 they make 871.25. 19 % of that is 165.5375, rounded
    // to 165.54, and the two add up to 1036.79.
    const InvoiceTotals& totals = manager.draft(kEuMarch).totals;
    EXPECT_EQ(totals.net, 871.25);
    EXPECT_EQ(totals.vat, 165.54);
    EXPECT_EQ(totals.total, 1036.79);
    const Json view = manager.createView(kEuMarch);
    EXPECT_EQ(view["summary"]["subtotal"], "€871.25");
    EXPECT_EQ(view["summary"]["vat"], "VAT (19%): €165.54");
    EXPECT_EQ(view["summary"]["amountDue"], "€1,036.79");
    EXPECT_EQ(view["summary"]["currency"], "EUR");
    EXPECT_EQ(view["billingRefusal"], nullptr);
    EXPECT_EQ(view["canGenerate"], true);

    const auto outcome = generate(kEuMarch);
    ASSERT_TRUE(outcome && outcome->filePath) << (outcome ? outcome->error : "no answer");
    // This is a copy, so dropping the 41 entry ids leaves the manager's own record whole.
    // Everything else is compared as one text, order of members included; the due date, 14 April,
    // is 31 March plus the 14 days of the payment terms.
    Json record = manager.invoices().back();
    record.erase("timeEntryIds");
    EXPECT_EQ(toJsonText(record),
              R"({"id":"1743415200000","projectId":"eu","invoiceNumber":"INV-202503-001","invoiceDate":"2025-03-31",)"
              R"("dueDate":"2025-04-14","periodStart":"2025-03-01","periodEnd":"2025-03-31","hours":10.25,"rate":85,)"
              R"("subtotal":871.25,"deposit":0,"total":1036.79,"status":"unsent","currency":"EUR",)"
              R"("invoiceLanguage":"de-DE","vatMode":"standard","vatRate":19,"net":871.25,"vat":165.54,)"
              R"("paymentTermsDays":14,"clientName":"Kunde GmbH","clientAddress":"Weg 1\nBerlin",)"
              R"("clientVatId":"DE123456789","headerBlock":"Ana Lima\nPorto","sellerVatId":"PT123456789",)"
              R"("sellerTaxNumber":"123/456","vatExemptReason":"","projectName":"Berlin",)"
              R"("lineItems":[{"description":"Professional services","hours":10.25,"rate":85,"amount":871.25}]})");

    const Json details = invoiceDetails(manager.invoices().back(), model.projects());
    EXPECT_EQ(details["total"], "€1,036.79");
    EXPECT_EQ(details["vat"], "VAT (19%): €165.54");
    EXPECT_EQ(details["dueDate"], "4/14/2025");
    EXPECT_EQ(HistoryRows(manager.invoices(), model.projects()).rows(0, 1)[0]["amount"], "€1,036.79");
}

// Saving an issued invoice again writes the very file it first wrote, although the clock moved on; nothing is
// issued or stored. An invoice with billing settings keeps all it printed, so neither a changed client, header
// block or entry nor its deleted project alters the copy. An older record keeps only its numbers and is drawn
// from its project, so without that project there is no copy.
TEST_F(BillingStore, SavingAnInvoiceAgainWritesTheFirstFileWithoutIssuingOrStoring) {
    const struct {
        const char* name;
        std::string projects;
        std::string entries;
        InvoicePeriod period;
        bool changeSources;  // the client moves, the header block changes, an entry is described anew
        bool deleteProject;
        std::optional<std::string> refusal;
    } cases[] = {
        {"billing settings, sources changed and project deleted",
         euProject(R"("currency":"EUR","invoiceLanguage":"de-DE","vatMode":"standard","vatRate":19)"),
         quarterHours("eu", 5), kEuMarch, true, true, std::nullopt},
        {"without billing settings, project kept",
         std::string(kOldProjects),
         std::string(kOldEntries),
         {"p", "2025-03-01", "2025-03-31"},
         false,
         false,
         std::nullopt},
        {"without billing settings, project deleted",
         std::string(kOldProjects),
         std::string(kOldEntries),
         {"p", "2025-03-01", "2025-03-31"},
         false,
         true,
         std::string(kReprintNeedsProject)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so what the last one left in the dialogs and files is
        // cleared and the clock goes back to the day of issue. The counts of save calls below rely
        // on starting from zero.
        dialogs.saveCalls.clear();
        dialogs.messages.clear();
        files.files.clear();
        clock.set(localMoment(2025, 3, 31, 12, 0));
        load(c.projects, c.entries);
        store.set(keys::headerBlock, R"("Ana Lima\nPorto")");
        manager.open();
        const auto first = generate(c.period);
        ASSERT_TRUE(first && first->filePath) << (first ? first->error : "no answer");
        const std::string firstFile = files.files.at("/home/ana/invoice.pdf");
        const std::string invoicesBefore = stored(keys::invoices);
        const std::string issuedBefore = stored(keys::issuedNumbers);
        // load does not reset the issued numbers, so the number is taken from the record instead
        // of being written out. It is copied into a string because the manager is opened again
        // before it is used.
        const std::string number(InvoiceRecord(manager.invoices().back()).invoiceNumber());

        std::string projects = c.projects;
        std::string entries = c.entries;
        if (c.changeSources) {
            // "clientAddress" has 13 characters and the quote, colon and quote after it make 16,
            // so this lands on the first letter of the address and turns "Weg 1" into "New 1".
            projects.replace(projects.find("clientAddress") + 16, 3, "New");
            // Only the first entry gets the description, placed right after its opening brace, so
            // it no longer matches the other four.
            entries.insert(entries.find('{') + 1, R"("description":"Later",)");
            store.set(keys::headerBlock, R"("Someone Else")");
        }
        if (c.deleteProject) projects = "[]";
        store.set(keys::projects, projects);
        store.set(keys::timeEntries, entries);
        // Both read the changed sources here. The invoices key was not touched, so the issued
        // invoice is still the last in the list.
        model.load();
        manager.open();
        // The next day is also the next month, so a copy dated or numbered afresh would not match
        // the first file.
        clock.set(localMoment(2025, 4, 1, 9, 0));

        dialogs.saveAnswers.push_back(std::optional<std::string>("/home/ana/again.pdf"));
        std::optional<GenerateOutcome> again;
        // The record is named by its id together with its position in the list, here the last.
        manager.savePdfAgain(InvoiceRecord(manager.invoices().back()).id(), manager.invoices().size() - 1,
                             [&](GenerateOutcome o) { again = std::move(o); });
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(stored(keys::invoices), invoicesBefore);
        EXPECT_EQ(stored(keys::issuedNumbers), issuedBefore);
        if (c.refusal) {
            EXPECT_EQ(again->error, *c.refusal);
            // The one call counted is the first generation's. The answer queued for the copy is
            // therefore left over, and the loop does not clear saveAnswers, so a case added after
            // a refused one would find it in the queue.
            EXPECT_EQ(dialogs.saveCalls.size(), 1u) << "no save dialog for a refused copy";
            EXPECT_EQ(dialogs.messages.back(), "Error saving invoice PDF: " + *c.refusal);
            EXPECT_FALSE(files.files.contains("/home/ana/again.pdf"));
            continue;
        }
        ASSERT_EQ(again->filePath, "/home/ana/again.pdf") << again->error;
        ASSERT_EQ(dialogs.saveCalls.size(), 2u);
        EXPECT_EQ(dialogs.saveCalls[1].proposedName, number + ".pdf");
        EXPECT_EQ(dialogs.messages.back(), "Invoice PDF saved again!\nSaved to: /home/ana/again.pdf");
        // Compared inside EXPECT_TRUE, so a mismatch prints this message rather than the contents
        // of both files.
        EXPECT_TRUE(files.files.at("/home/ana/again.pdf") == firstFile) << "the copy differs from the first file";
    }
}

// The deposit comes off after the VAT, which is charged on the whole net; amounts in each currency's minor unit.
TEST_F(BillingStore, TotalsFollowTheVatModeTheDepositAndTheCurrency) {
    // Exempt and reverse charge carry a rate of 19 and still give no VAT: the mode decides, not
    // the rate. With the deposit, 871.25 + 165.54 - 100 is 936.79. In yen, 10 % of the rounded net
    // 64 is 6.4, so 6. In dinar, 21.25 + 1.063 - 1.0005 is 21.3125, given as 21.313. For XYZ, 7.7
    // % of 85 is 6.545, which becomes 6.55 with two decimals.
    const struct {
        const char* billing;
        int quarters;
        double net;
        double vat;
        double total;
        const char* lineAmounts;
    } cases[] = {
        {R"("currency":"EUR","vatMode":"standard","vatRate":19,"deposit":100)", 41, 871.25, 165.54, 936.79, "[871.25]"},
        {R"("currency":"EUR","vatMode":"exempt","vatRate":19,"vatExemptReason":"Kleinunternehmer")", 41, 871.25, 0,
         871.25, "[871.25]"},
        {R"("currency":"EUR","vatMode":"reverseCharge","vatRate":19,"clientVatId":"FR12345678901")", 41, 871.25, 0,
         871.25, "[871.25]"},
        // 0.75 h at 85 yen is 63.75 yen: whole yen, ties away from zero.
        {R"("currency":"JPY","vatMode":"standard","vatRate":10)", 3, 64, 6, 70, "[64]"},
        // 0.25 h at 85 dinar: 21.25, and 5 % of it 1.0625, an exact tie at the fourth decimal.
        {R"("currency":"KWD","vatMode":"standard","vatRate":5,"deposit":1.0005)", 1, 21.25, 1.063, 21.313, "[21.25]"},
        {R"("currency":"XYZ","vatMode":"standard","vatRate":7.7)", 4, 85, 6.55, 91.55, "[85]"},
    };
    for (const auto& c : cases) {
        load(euProject(c.billing), quarterHours("eu", c.quarters));
        const InvoiceDraft& draft = manager.draft(kEuMarch);
        EXPECT_EQ(draft.totals.net, c.net) << c.billing;
        EXPECT_EQ(draft.totals.vat, c.vat) << c.billing;
        EXPECT_EQ(draft.totals.total, c.total) << c.billing;
        // The line amounts are compared as JSON text, which checks how many lines there are as
        // well as their rounding: 63.75 yen has to appear as 64 on the line too, not just in the
        // net.
        Json amounts = Json::array();
        for (const auto& item : draft.lineItems) amounts.push_back(item.amount);
        EXPECT_EQ(toJsonText(amounts), c.lineAmounts) << c.billing;
    }
}

TEST_F(BillingStore, ReverseChargeWithoutTheClientsVatIdIsRefused) {
    load(euProject(R"("currency":"EUR","vatMode":"reverseCharge")"), quarterHours("eu", 4));
    // The view reports the refusal and still shows the VAT line. Generating is then tried
    // regardless, because it has to refuse by itself with the same message rather than rely on the
    // page to hold the button back.
    const Json view = manager.createView(kEuMarch);
    EXPECT_EQ(view["canGenerate"], false);
    EXPECT_EQ(view["billingRefusal"], "Reverse charge needs the client's VAT ID: enter it in the project settings.");
    EXPECT_EQ(view["summary"]["vat"], "VAT (reverse charge): €0.00");
    const auto refused = generate(kEuMarch);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->filePath);
    EXPECT_EQ(refused->error, "Reverse charge needs the client's VAT ID: enter it in the project settings.");
    // This is the empty list that load stored, so the refused attempt has added no record.
    EXPECT_EQ(stored(keys::invoices), "[]");
    EXPECT_TRUE(dialogs.saveCalls.empty()) << "no number is issued for a refused invoice";
}

// An e-invoice project cannot generate while a field its XML needs is missing: the Create tab says which, and a
// generation asked for anyway issues no number. Once complete, its record keeps those fields, so the XML exported
// later is made from the record alone, whatever changed since.
TEST_F(BillingStore, AnEInvoiceNeedsItsFieldsAndItsRecordKeepsThem) {
    load(euProject(R"("currency":"EUR","vatMode":"standard","vatRate":19,"buyerCountryCode":"DE",)"
                   R"("buyerReference":"991-01234-56","eInvoice":true)"),
         quarterHours("eu", 41));
    // No seller details have been set at this point, and the message names the legal name.
    const std::string missing = "E-invoice: the seller's legal name is missing";
    const Json view = manager.createView(kEuMarch);
    EXPECT_EQ(view["canGenerate"], false);
    EXPECT_EQ(view["billingRefusal"], missing);
    const auto refused = generate(kEuMarch);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->error, missing);
    EXPECT_EQ(stored(keys::invoices), "[]");
    EXPECT_TRUE(dialogs.saveCalls.empty()) << "no number is issued for a refused invoice";

    const SellerDetails seller{.vatId = "PT123456789",
                               .taxNumber = "",
                               .legalName = "Ana Lima Unipessoal Lda",
                               .street = "Rua das Flores 10",
                               .postcode = "4050-262",
                               .city = "Porto",
                               .countryCode = "PT",
                               .iban = "PT50000201231234567890154",
                               .bic = ""};
    // The tax number and the BIC stay empty and the view still allows generating, so neither is
    // required for this invoice.
    manager.setSellerDetails(seller);
    EXPECT_EQ(manager.createView(kEuMarch)["canGenerate"], true);
    ASSERT_TRUE(generate(kEuMarch)->filePath);
    const Json record = manager.invoices().back();
    for (const auto& [name, value] : {std::pair{"sellerLegalName", Json("Ana Lima Unipessoal Lda")},
                                      {"sellerCountryCode", Json("PT")},
                                      {"sellerIban", Json("PT50000201231234567890154")},
                                      {"buyerCountryCode", Json("DE")},
                                      {"buyerReference", Json("991-01234-56")},
                                      {"eInvoice", Json(true)}}) {
        // The null default turns a missing field into a mismatch reported under its name.
        EXPECT_EQ(record.value(name, Json()), value) << name;
    }
    EXPECT_EQ(invoiceDetails(record, model.projects())["eInvoice"], true);
    // The XML is made from the record while the seller and the project are still unchanged, and is
    // kept as the reference for the file exported after both have changed.
    const auto printed = manager.printedData(record);
    ASSERT_TRUE(printed);
    const std::string xml = eInvoiceXml(*printed);
    EXPECT_NE(xml.find("<ram:BuyerReference>991-01234-56</ram:BuyerReference>"), std::string::npos) << xml;

    // The seller moves and the project is deleted: the export still writes what was issued.
    manager.setSellerDetails({.vatId = "PT999999990", .taxNumber = "", .legalName = "Someone Else"});
    store.set(keys::projects, "[]");
    model.load();
    EInvoiceExport exporter{manager, dialogs, files, console};
    // Assigned rather than appended, so this answer is the only one in the queue.
    dialogs.saveAnswers = {std::optional<std::string>("/home/ana/e.xml")};
    std::optional<GenerateOutcome> exported;
    exporter.run(record["id"].get<std::string>(), std::nullopt, [&](GenerateOutcome o) { exported = std::move(o); });
    ASSERT_TRUE(exported && exported->filePath) << (exported ? exported->error : "no answer");
    EXPECT_EQ(*exported->filePath, "/home/ana/e.xml");
    EXPECT_EQ(dialogs.saveCalls.back().proposedName, "INV-202503-001.xml");
    EXPECT_EQ(files.files.at("/home/ana/e.xml"), xml);
    EXPECT_EQ(dialogs.messages.back(), "E-invoice XML saved!\nSaved to: /home/ana/e.xml");
}

TEST_F(BillingStore, OnlyAnInvoiceIssuedAsAnEInvoiceExportsItsXml) {
    load(kOldProjects, kOldEntries, kOldInvoices);
    // The member is absent for such an invoice, not present as false.
    EXPECT_FALSE(invoiceDetails(manager.invoices().at(0), model.projects()).contains("eInvoice"));
    EInvoiceExport exporter{manager, dialogs, files, console};
    std::optional<GenerateOutcome> outcome;
    exporter.run("1", std::nullopt, [&](GenerateOutcome o) { outcome = std::move(o); });
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->filePath);
    EXPECT_EQ(outcome->error, kNotAnEInvoice);
    EXPECT_EQ(dialogs.messages.back(), "Error saving e-invoice XML: " + std::string(kNotAnEInvoice));
    EXPECT_TRUE(dialogs.saveCalls.empty());
    // The only stored invoice has the id "1", so "none" matches nothing and gets a refusal of its
    // own, apart from the one for an invoice of the wrong kind.
    exporter.run("none", std::nullopt, [&](GenerateOutcome o) { outcome = std::move(o); });
    EXPECT_EQ(outcome->error, "This invoice no longer exists");
}

// A list with one invoice billed with billing settings gains the billing columns; the invoices made without them
// read as what they were billed in: US dollars, US English, no VAT on the subtotal.
TEST_F(BillingStore, TheInvoicesCsvGainsBillingColumnsOnlyWithABillingInvoice) {
    // The first invoice has no billing members and the second is in yen: 8500 plus 10 % VAT of 850
    // is 9350, written without decimals. Neither record has dates, so those columns stay empty.
    // The first row leaves the VAT rate empty but writes the VAT as 0.00, which keeps "no rate"
    // apart from a rate of zero.
    load(kOldProjects, kOldEntries,
         R"([{"id":"1","projectId":"q","invoiceNumber":"Q-1","hours":0.25,"rate":40,"subtotal":10,"deposit":0,)"
         R"("total":10,"status":"paid"},)"
         R"({"id":"2","projectId":"p","invoiceNumber":"P-1","hours":1,"rate":8500,"subtotal":8500,"deposit":0,)"
         R"("total":9350,"status":"unsent","currency":"JPY","invoiceLanguage":"en-GB","vatMode":"standard",)"
         R"("vatRate":10,"net":8500,"vat":850}])");
    EXPECT_EQ(invoicesCsv(model.projects(), manager.invoices()),
              "\xEF\xBB\xBF"
              "Number,Project,Client,Invoice Date,Due Date,Period Start,Period End,Hours,Rate,Subtotal,Deposit,"
              "Total,Status,Currency,Net,VAT Rate,VAT,Language\r\n"
              "Q-1,Ops,Beta,,,,,0.25,40.00,10.00,0.00,10.00,paid,USD,10.00,,0.00,en-US\r\n"
              "P-1,Web,Acme,,,,,1.00,8500,8500,0,9350,unsent,JPY,8500,10,850,en-GB\r\n");
}

// An entry is priced in its invoice's currency, else in its project's; the column comes only with billing settings
// (a store without them keeps its columns, as testdata/without_billing.txt holds).
TEST_F(BillingStore, TheTimeEntriesCsvGainsACurrencyColumnOnlyWithBilling) {
    // Each entry takes its price from a different place. "a" falls back to US dollars: 0.25 h at
    // 87.35 is 21.8375, so 21.84. "b" is listed on an invoice and takes its 8500 yen instead of
    // the project's rate, giving 2125. "d" uses its project's euros. "x" names a project that does
    // not exist, so its times are written while project, rate, amount and currency stay empty.
    load(R"([{"id":"p","name":"Web","color":"blue","rate":87.35},)"
         R"({"id":"q","name":"Ops","color":"red","rate":40,"currency":"EUR"}])",
         R"([{"id":"a","projectId":"p","day":"2025-03-03","timeSlot":36},)"
         R"({"id":"b","projectId":"p","day":"2025-03-03","timeSlot":37},)"
         R"({"id":"d","projectId":"q","day":"2025-03-04","timeSlot":40},)"
         R"({"id":"x","projectId":"gone","day":"2025-03-05","timeSlot":0}])",
         R"([{"id":"1","projectId":"p","invoiceNumber":"P-1","hours":0.25,"rate":8500,"subtotal":2125,)"
         R"("deposit":0,"total":2125,"status":"sent","currency":"JPY","timeEntryIds":["b"]}])");
    // The byte order mark needs a literal of its own: joined to the next one, \xBF would take the
    // "Da" of "Date" as further hex digits.
    EXPECT_EQ(timeEntriesCsv(model.projects(), model.timeEntries(), manager.invoices()),
              "\xEF\xBB\xBF"
              "Date,Start,End,Hours,Project,Description,Invoice,Rate,Amount,Currency\r\n"
              "2025-03-03,09:00,09:15,0.25,Web,,,87.35,21.84,USD\r\n"
              "2025-03-03,09:15,09:30,0.25,Web,,P-1,8500,2125,JPY\r\n"
              "2025-03-04,10:00,10:15,0.25,Ops,,,40.00,10.00,EUR\r\n"
              "2025-03-05,00:00,00:15,0.25,,,,,,\r\n");
}

}  // namespace
}  // namespace brindle
