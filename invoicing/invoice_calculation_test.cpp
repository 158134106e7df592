/*
 * Checks the invoice rules mostly through whole drafts: projects, entries and invoices are built
 * as stored JSON, run through PeriodIndex and draftInvoice, and the resulting rows, lines and
 * totals are compared. Fixture holds the stored state, and its draft method builds a new index on
 * each call, so a test can set entries and invoices first and then draft several periods. Tests
 * with many similar cases keep them in a table and print the case's name or input on failure.
 * Completeness, numbering, prefixes and due dates are checked by calling their functions directly.
 */
#include "invoicing/invoice_calculation.hpp"

#include "core/money.hpp"
#include "core/records.hpp"
#include "invoicing/period_index.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace brindle {
namespace {

using namespace std::chrono;

// The entries of project "p" as stored, with the invoice list beside them, drafted the way the manager does.
struct Fixture {
    explicit Fixture(Json json) : project(std::move(json)) {}

    Json project;
    RecordList entries;
    Json invoices = Json::array();

    // The entries are indexed, then marked as invoiced, then read for the period, in that order.
    // The index is gone when this returns, but the draft still points to this fixture's project
    // and to its entry records, so the fixture must outlive it.
    InvoiceDraft draft(std::string_view start, std::string_view end) {
        PeriodIndex index;
        index.rebuild(entries);
        index.markInvoiced(InvoicedEntries(invoices));
        return draftInvoice(&project, index.periodEntries("p", start, end), invoices);
    }
};

// Without a description the key is left out of the record altogether, which is a different stored
// form from an empty text; both are tested below.
RecordPtr entry(std::string id, std::string day, int slot = 36, std::optional<std::string> description = {}) {
    Json json = {{"id", std::move(id)}, {"projectId", "p"}, {"day", std::move(day)}, {"timeSlot", slot}};
    if (description) json["description"] = *description;
    return makeRecord(std::move(json));
}

// The default number is for tests in which only the project, the status and the listed ids matter.
Json invoiceOf(std::string projectId, std::string status, std::vector<std::string> ids, std::string number = "X-1") {
    return {{"projectId", std::move(projectId)},
            {"invoiceNumber", std::move(number)},
            {"status", std::move(status)},
            {"timeEntryIds", std::move(ids)}};
}

// Puts one blank between description and hours, so a description that itself ends in a blank shows
// up with two.
std::vector<std::string> descriptionsAndHours(const InvoiceDraft& draft) {
    std::vector<std::string> lines;
    for (const auto& item : draft.lineItems) lines.push_back(item.description + " " + hoursText(item.hours));
    return lines;
}

// The id must stay "p", the project that entry() writes into its records. There is no deposit,
// default description or invoice prefix here, so a test sees the fallbacks unless it adds them to
// a copy.
const Json kBilled = {{"id", "p"}, {"name", "P"}, {"rate", 75}, {"clientName", "C"}, {"clientAddress", "A"}};

TEST(InvoiceCalculation, ACompleteProjectHasRateClientNameAndAddress) {
    // Besides missing fields, the table covers a rate stored as text and a project that is an
    // array; both must come out as incomplete rather than throw.
    const struct {
        const char* project;
        bool complete;
    } cases[] = {
        {R"({"rate":75,"clientName":"C","clientAddress":"A"})", true},
        {R"({"rate":-5,"clientName":" ","clientAddress":" "})", true},  // blanks count as present
        {R"({"rate":0,"clientName":"C","clientAddress":"A"})", false},
        {R"({"rate":"75","clientName":"C","clientAddress":"A"})", false},
        {R"({"clientName":"C","clientAddress":"A"})", false},
        {R"({"rate":75,"clientName":"","clientAddress":"A"})", false},
        {R"({"rate":75,"clientName":"C"})", false},
        {R"([])", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isCompleteProject(Json::parse(c.project)), c.complete) << c.project;
}

TEST(InvoiceCalculation, PeriodEntriesAreTheProjectsInStoredOrderWithBothEndsIncluded) {
    Fixture f{kBilled};
    // A Monday entry made after a Tuesday one stays after it.
    f.entries = {entry("tue", "2025-03-04"), entry("mon", "2025-03-03"),   entry("before", "2025-03-02"),
                 entry("end", "2025-03-09"), entry("after", "2025-03-10"), entry("bad", "2025-3-5")};
    // The period runs from the Monday to the Sunday. "before" and "after" miss it by one day each,
    // while "bad" names a day inside it but lacks the leading zeros, so it is left out.
    const auto draft = f.draft("2025-03-03", "2025-03-09");
    std::vector<std::string_view> ids;
    for (const auto& row : draft.periodEntries) ids.push_back(TimeEntryRecord(*row.entry).id());
    EXPECT_EQ(ids, (std::vector<std::string_view>{"tue", "mon", "end"}));

    // A reversed period and one with either end blank must give no entries, and so zero totals
    // although the project has a rate.
    for (const auto& [start, end] : {std::pair{"2025-03-09", "2025-03-03"}, {"", "2025-03-09"}, {"2025-03-03", ""}}) {
        const auto none = f.draft(start, end);
        EXPECT_TRUE(none.periodEntries.empty()) << start << " " << end;
        EXPECT_EQ(none.totals.totalHours, 0);
        EXPECT_EQ(none.totals.total, 0);
        EXPECT_FALSE(none.totals.canGenerate);
    }
}

TEST(InvoiceCalculation, OnlyInvoicesThatAreNotIgnoredBillTheirEntries) {
    Fixture f{kBilled};
    f.entries = {entry("a", "2025-03-03"), entry("b", "2025-03-03", 37), entry("c", "2025-03-03", 38),
                 entry("d", "2025-03-03", 39)};
    // Entry "d" is in none of the lists and "b" only in the ignored invoice, so these two stay
    // unbilled and make 2 × 0.25 = 0.5 hours. The last invoice has no id list at all and must be
    // read as listing nothing.
    f.invoices = Json::array({invoiceOf("p", "paid", {"a"}),
                              invoiceOf("p", "ignored", {"b"}),
                              invoiceOf("p", "draft", {"c"}),              // an unknown status still bills
                              {{"projectId", "p"}, {"status", "sent"}}});  // lists nothing
    const auto draft = f.draft("2025-03-01", "2025-03-31");
    std::vector<bool> invoiced;
    for (const auto& row : draft.periodEntries) invoiced.push_back(row.invoiced);
    EXPECT_EQ(invoiced, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(draft.uninvoiced.size(), 2u);
    EXPECT_EQ(draft.totals.totalHours, 0.5);
}

TEST(InvoiceCalculation, LineItemsGroupByExactDescriptionInFirstOccurrenceOrder) {
    Json project = kBilled;
    // The default equals the description that entries 1 and 4 carry, so entry 3, which has none,
    // must join their line: three quarter-hours, 0.75.
    project["defaultWorkDescription"] = "Design";
    Fixture f{project};
    f.entries = {entry("1", "2025-03-03", 36, "Design"), entry("2", "2025-03-03", 37, "Review"),
                 entry("3", "2025-03-03", 38),           entry("4", "2025-03-03", 39, "Design"),
                 entry("5", "2025-03-03", 40, "Review"), entry("6", "2025-03-03", 41, "review ")};
    // "review " stays a line of its own because neither case nor the trailing blank is evened out.
    EXPECT_EQ(descriptionsAndHours(f.draft("2025-03-03", "2025-03-03")),
              (std::vector<std::string>{"Design 0.75", "Review 0.5", "review  0.25"}));

    // With no default in the project, a missing and an empty description both fall to the built-in
    // text and share one line.
    Fixture plain{kBilled};
    plain.entries = {entry("1", "2025-03-03"), entry("2", "2025-03-03", 37, "")};
    EXPECT_EQ(descriptionsAndHours(plain.draft("2025-03-03", "2025-03-03")),
              (std::vector<std::string>{"Professional services 0.5"}));
}

TEST(InvoiceCalculation, LinesAddUpToTheSubtotalAndTheDepositIsTakenOnceInWholeCents) {
    const struct {
        const char* name;
        // Rate and deposit are Json so that a case can store a value of the wrong type, such as
        // the deposit "500".
        Json rate;
        // Null leaves the deposit out of the project, unlike the case that stores 0.
        Json deposit;
        // Each description makes one entry of a quarter-hour, and equal ones share a line: eight
        // times "A" at 100 is one line of 200.
        std::vector<const char*> descriptions;
        Json invoices;
        // In the order of the lines. Ten lines at 17.5 are 4.375 each; all rounded up they would
        // make 43.80, so the first five get 4.38 and the rest 4.37 to reach 43.75.
        std::vector<double> lineAmounts;
        // The deposit is rounded before it is taken off: 12.345 becomes 12.35, and 43.75 less that
        // is 31.40. One larger than the work is not capped, so 500 on 200 leaves -300.
        double subtotal, deposited, total;
        // False for totals below 0 and for the overflow case, where two hours at 1e308 exceed what
        // a double can hold.
        bool canGenerate;
    } cases[] = {
        {"tie away from zero", 10.5, nullptr, {"A"}, Json::array(), {2.63}, 2.63, 0, 2.63, true},
        {"lines add up to the subtotal", 17.5, nullptr, {"A", "B"}, Json::array(), {4.38, 4.37}, 8.75, 0, 8.75, true},
        {"ten ties",
         17.5,
         nullptr,
         {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"},
         Json::array(),
         {4.38, 4.38, 4.38, 4.38, 4.38, 4.37, 4.37, 4.37, 4.37, 4.37},
         43.75,
         0,
         43.75,
         true},
        {"deposit in whole cents",
         17.5,
         12.345,
         {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"},
         Json::array(),
         {4.38, 4.38, 4.38, 4.38, 4.38, 4.37, 4.37, 4.37, 4.37, 4.37},
         43.75,
         12.35,
         31.4,
         true},
        {"deposit on a tie", 100, 0.125, {"A"}, Json::array(), {25}, 25, 0.13, 24.87, true},
        {"negative deposit is none", 100, -100, {"A", "A"}, Json::array(), {50}, 50, 0, 50, true},
        {"deposit no number is none", 100, NAN, {"A"}, Json::array(), {25}, 25, 0, 25, true},
        {"deposit text is none", 100, "500", {"A"}, Json::array(), {25}, 25, 0, 25, true},
        {"deposit over the work",
         100,
         500,
         {"A", "A", "A", "A", "A", "A", "A", "A"},
         Json::array(),
         {200},
         200,
         500,
         -300,
         false},
        {"deposit 0 is none", 100, 0, {"A"}, Json::array(), {25}, 25, 0, 25, true},
        {"second invoice", 100, 500, {"A"}, Json::array({invoiceOf("p", "sent", {})}), {25}, 25, 0, 25, true},
        {"only ignored before", 100, 20, {"A"}, Json::array({invoiceOf("p", "ignored", {})}), {25}, 25, 20, 5, true},
        {"another project's invoice", 100, 20, {"A"}, Json::array({invoiceOf("q", "paid", {})}), {25}, 25, 20, 5, true},
        {"negative rate", -40, nullptr, {"A"}, Json::array(), {-10}, -10, 0, -10, false},
        {"too large to be a number",
         1e308,
         nullptr,
         {"A", "A", "A", "A", "A", "A", "A", "A"},
         Json::array(),
         {INFINITY},
         INFINITY,
         0,
         INFINITY,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json project = kBilled;
        project["rate"] = c.rate;
        if (!c.deposit.is_null()) project["deposit"] = c.deposit;
        Fixture f{project};
        f.invoices = c.invoices;
        for (std::size_t i = 0; i < c.descriptions.size(); ++i) {
            f.entries.push_back(entry(std::to_string(i), "2025-03-03", static_cast<int>(i), c.descriptions[i]));
        }
        const auto draft = f.draft("2025-03-03", "2025-03-03");
        std::vector<double> amounts;
        for (const auto& item : draft.lineItems) amounts.push_back(item.amount);
        // Compared exactly, without a tolerance, so a remainder of binary arithmetic that the
        // rounding left in would fail the case. Infinity equals itself, so the overflow case works
        // the same way.
        EXPECT_EQ(amounts, c.lineAmounts);
        EXPECT_EQ(draft.totals.subtotal, c.subtotal);
        EXPECT_EQ(draft.totals.deposit, c.deposited);
        EXPECT_EQ(draft.totals.total, c.total);
        EXPECT_EQ(draft.totals.canGenerate, c.canGenerate);
    }
}

TEST(InvoiceCalculation, NumbersCountThePrefixAcrossProjectsAndNeverRepeat) {
    const LocalDate march{year{2025}, March, day{31}};
    // The invoices belong to another project and are ignored, which shows that neither the project
    // nor the status frees a number.
    const auto numbered = [](std::vector<std::string> numbers) {
        Json invoices = Json::array();
        for (auto& number : numbers) invoices.push_back(invoiceOf("any", "ignored", {}, std::move(number)));
        return invoices;
    };
    // Where the stored sequences run ahead, the highest decides: 002 alone is a count of 1 but
    // leads to 003. Where they don't, the count decides: 1233 numbers that are just "A-" lead to
    // 1234.
    const struct {
        const char* name;
        std::vector<std::string> stored;
        const char* prefix;
        const char* expected;
    } cases[] = {
        {"first", {}, "INV-", "INV-202503-001"},
        {"count of all months", {"INV-202501-001", "INV-202502-002"}, "INV-", "INV-202503-003"},
        {"a longer prefix counts toward the shorter",
         {"INV-2024-202501-001", "INV-202502-001"},
         "INV-",
         "INV-202503-003"},
        {"but not the other way", {"INV-202501-001"}, "INV-2024-", "INV-2024-202503-001"},
        {"after a deletion, the next free number", {"INV-202503-001", "INV-202503-003"}, "INV-", "INV-202503-004"},
        {"the first of two deleted", {"INV-202503-002"}, "INV-", "INV-202503-003"},
        {"four digits", std::vector<std::string>(1233, "A-"), "A-", "A-202503-1234"},
    };
    for (const auto& c : cases) {
        // No issued numbers are passed, so the stored list alone decides the result.
        EXPECT_EQ(nextInvoiceNumber(numbered(c.stored), IssuedNumbers(), c.prefix, march), c.expected) << c.name;
    }
    EXPECT_EQ(invoicePrefixOf(kBilled), "INV-");
    // An empty stored prefix counts as none.
    EXPECT_EQ(invoicePrefixOf(Json{{"invoicePrefix", ""}}), "INV-");
    EXPECT_EQ(invoicePrefixOf(Json{{"invoicePrefix", "ACME-"}}), "ACME-");
    // The default terms are 30 calendar days, which lead from 31 March to 30 April.
    EXPECT_EQ(dayText(dueDateOf(march)), "2025-04-30");
}

}  // namespace
}  // namespace brindle
