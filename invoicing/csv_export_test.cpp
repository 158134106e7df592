/*
 * Compares whole output strings, so a change in the byte-order mark, the column order, a line end
 * or the rounding fails a test. Small JSON literals are parsed into record lists by one helper;
 * the projects are shared by the row tests, while entries and invoices stand inside the test that
 * expects their rows. The cell rules are tested on their own first, and the row tests then meet
 * them again in names, descriptions and statuses. The invoice rows are compared a second time
 * under other locales, because number formatting can depend on them.
 */
#include "invoicing/csv_export.hpp"

#include "core/testing/fakes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace brindle {
namespace {

// Keeps the order of the JSON array, which the tests rely on for entries that share a slot and for
// the two projects with one id. The parsed array lives until the loop ends, so its elements can be
// moved out.
RecordList list(std::string_view json) {
    RecordList records;
    for (auto& record : Json::parse(json)) records.push_back(makeRecord(std::move(record)));
    return records;
}

// `appendCsvText` adds to whatever the string already holds, so starting from an empty one leaves
// the cell alone to compare.
std::string cell(std::string_view text) {
    std::string out;
    appendCsvText(out, text);
    return out;
}

// What a spreadsheet is handed for each text: a leading = + - @ tab or CR is made harmless with an
// apostrophe, and only quotes, commas and line breaks make a cell quoted.
TEST(CsvText, GuardsFormulaStartsAndQuotesWhatWouldSplitTheCell) {
    // Both treatments can meet in one cell: "\r=1" first gets its apostrophe, then is quoted for
    // the CR, so the apostrophe stands inside the quotes. Only the very first character counts for
    // the guard: " =1" and "a=b" pass unchanged, and so does a text that already starts with an
    // apostrophe.
    const struct {
        std::string_view text;
        std::string_view cell;
    } cases[] = {
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"=1+1", "'=1+1"},
        {"+49 30 1234", "'+49 30 1234"},
        {"-5", "'-5"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "\"'\r=1\""},
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"", ""},
        {"a=b", "a=b"},
        {" =1", " =1"},
        {"'=1", "'=1"},
        {"1-2", "1-2"},
        {"Design, review", "\"Design, review\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"line one\nline two", "\"line one\nline two\""},
        {"line one\r\nline two", "\"line one\r\nline two\""},
        {"tab\tinside", "tab\tinside"},
        {"Überarbeitung 😀", "Überarbeitung 😀"},
        {"תיקון באגים", "תיקון באגים"},
    };
    // The input is printed with a failure, since all the cases share this one line.
    for (const auto& c : cases) EXPECT_EQ(cell(c.text), c.cell) << c.text;
}

// The id "a" appears twice, and the expected rows show "Acme, Inc.", so the first project with an
// id wins. The rates cover a normal one, a negative one, which is still billed, and 0, which
// leaves the rate and amount cells empty.
constexpr std::string_view kProjects = R"([
    {"id":"a","name":"Acme, Inc.","color":"red","rate":90,"clientName":"Acme"},
    {"id":"b","name":"-Side","color":"blue","rate":-10},
    {"id":"n","name":"No rate","color":"green","rate":0},
    {"id":"a","name":"Second with id a","color":"teal","rate":1}
])";

// Rows go by day, then slot; entries of one day and slot keep their list order. An entry's invoice is the
// first invoice, not "ignored", that lists it, and its rate is what that invoice billed.
TEST(TimeEntriesCsv, OneRowPerEntryInTimeOrderWithItsInvoiceRateAndAmount) {
    // A slot is a quarter of an hour counted from midnight: 37 is 555 minutes, so 09:15, and 95 is
    // the last one, ending at 24:00. "e4" and "e5" share slot 37 to show that list order is kept;
    // the slot of "e6" is a string, so it has no times and closes its day.
    const auto entries = list(R"([
        {"id":"e1","projectId":"a","day":"2024-01-09","timeSlot":36,"description":"Later day"},
        {"id":"e2","projectId":"a","day":"2024-01-08","timeSlot":95,"description":"=2+5"},
        {"id":"e3","projectId":"b","day":"2024-01-08","timeSlot":0},
        {"id":"e4","projectId":"n","day":"2024-01-08","timeSlot":37,"description":"a \"b\", c"},
        {"id":"e5","projectId":"gone","day":"2024-01-08","timeSlot":37,"description":"line\nbreak"},
        {"id":"e6","projectId":"a","day":"2024-01-08","timeSlot":"x"}
    ])");
    // "e2" is listed by all three: the ignored invoice is passed over and the next one gives the
    // number and the rate. "e1" skips the ignored one too and lands on the third, which has no
    // rate, so the project's 90 applies.
    const auto invoices = Json::parse(R"([
        {"id":"1","projectId":"a","invoiceNumber":"IGN-1","status":"ignored","rate":50,"timeEntryIds":["e1","e2"]},
        {"id":"2","projectId":"a","invoiceNumber":"INV-202401-001","status":"paid","rate":80.5,"timeEntryIds":["e2"]},
        {"id":"3","projectId":"a","invoiceNumber":"INV-202401-002","status":"odd","timeEntryIds":["e2","e1"]}
    ])");
    // The amount of "e2" is 0.25 * 80.5 = 20.125, which a double holds exactly, so the expected
    // 20.13 fixes that a half is rounded up and not to the even digit.
    EXPECT_EQ(timeEntriesCsv(list(kProjects), entries, invoices),
              "\xEF\xBB\xBF"
              "Date,Start,End,Hours,Project,Description,Invoice,Rate,Amount\r\n"
              "2024-01-08,00:00,00:15,0.25,'-Side,,,-10.00,-2.50\r\n"
              "2024-01-08,09:15,09:30,0.25,No rate,\"a \"\"b\"\", c\",,,\r\n"
              "2024-01-08,09:15,09:30,0.25,,\"line\nbreak\",,,\r\n"
              "2024-01-08,23:45,24:00,0.25,\"Acme, Inc.\",'=2+5,INV-202401-001,80.50,20.13\r\n"
              "2024-01-08,,,0.25,\"Acme, Inc.\",,,90.00,22.50\r\n"
              "2024-01-09,09:00,09:15,0.25,\"Acme, Inc.\",Later day,INV-202401-002,90.00,22.50\r\n");
}

TEST(TimeEntriesCsv, NoEntriesGiveTheHeadingRowAlone) {
    EXPECT_EQ(timeEntriesCsv(list(kProjects), {}, Json::array()),
              "\xEF\xBB\xBF"
              "Date,Start,End,Hours,Project,Description,Invoice,Rate,Amount\r\n");
}

// Stored order, amounts with two decimals and no grouping, numbers never guarded, the project and client
// as they are now, and what an invoice lacks left empty. An invoice list that is no array has no rows.
TEST(InvoicesCsv, OneRowPerInvoiceInStoredOrderWhateverTheLocale) {
    // Invoice "1" has a text as its subtotal and no deposit or total: all three cells are empty.
    // Its number "-1" is text and gets the apostrophe, while its rate of -3.333 is a number and
    // becomes -3.33 without one. Invoice "3" shows that a deposit of 0 is written as 0.00, unlike
    // a missing one.
    const auto invoices = Json::parse(R"([
        {"id":"2","projectId":"a","invoiceNumber":"INV-202402-001","invoiceDate":"2024-02-01",
         "dueDate":"2024-03-02","periodStart":"2024-01-01","periodEnd":"2024-01-31","hours":1234.5,"rate":1000,
         "subtotal":1234500,"deposit":0.1,"total":1234499.9,"status":"paid"},
        {"id":"1","projectId":"gone","invoiceNumber":"-1","invoiceDate":"2024-01-05","dueDate":"2024-02-04",
         "periodStart":"2024-01-01","periodEnd":"2024-01-04","hours":0.25,"rate":-3.333,"subtotal":"12",
         "status":"@odd"},
        {"id":"3","projectId":"b","invoiceNumber":"B-1","hours":0.3,"rate":100,"subtotal":30,"deposit":0,
         "total":30,"status":"unsent"}
    ])");
    const std::string expected =
        "\xEF\xBB\xBF"
        "Number,Project,Client,Invoice Date,Due Date,Period Start,Period End,Hours,Rate,Subtotal,Deposit,"
        "Total,Status\r\n"
        "INV-202402-001,\"Acme, Inc.\",Acme,2024-02-01,2024-03-02,2024-01-01,2024-01-31,1234.50,1000.00,"
        "1234500.00,0.10,1234499.90,paid\r\n"
        "'-1,,,2024-01-05,2024-02-04,2024-01-01,2024-01-04,0.25,-3.33,,,,'@odd\r\n"
        "B-1,'-Side,,,,,,0.30,100.00,30.00,0.00,30.00,unsent\r\n";
    EXPECT_EQ(invoicesCsv(list(kProjects), invoices), expected);
    // A decimal comma would turn 1234.50 into 1234,50 and split the cell in two. A locale that
    // cannot be set stops the test, since the comparison would otherwise pass without having tried
    // it.
    for (const char* locale : testing::kForeignLocales) {
        const testing::ScopedLocale scoped(locale);
        ASSERT_TRUE(scoped.applied()) << locale;
        EXPECT_EQ(invoicesCsv(list(kProjects), invoices), expected) << locale;
    }
    EXPECT_EQ(invoicesCsv(list(kProjects), Json::object()),
              "\xEF\xBB\xBF"
              "Number,Project,Client,Invoice Date,Due Date,Period Start,Period End,Hours,Rate,Subtotal,Deposit,"
              "Total,Status\r\n");
}

}  // namespace
}  // namespace brindle
