/*
 * Checks the project summary from its row building up to the finished view, using records made
 * from small JSON values. The helpers turn JSON text or slot lists into record lists, and rows are
 * mostly compared as the texts a reader would see, so merging and formatting are exercised
 * together. Merging is checked twice: with hand-written cases, and against a plain sort-and-join
 * model over shuffled lists. The remaining tests cover the choice of invoice status, the two
 * formatters, the charge lines with their currencies, and the row ranges and column-width
 * candidates of the view. Cases carry a name, input or round number into the failure message,
 * since many share one assertion.
 */
#include "tracking/project_summary.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <tuple>

namespace brindle {
namespace {

// Makes one record per element of a JSON array and keeps the array's order. That order matters to
// callers: of several invoices covering a day the first one decides, and entries tied on day and
// slot stay as listed.
RecordList records(std::string_view json) {
    RecordList list;
    for (const auto& value : Json::parse(json)) list.push_back(makeRecord(value));
    return list;
}

// Entries of project "p" on the given slots of 2024-01-08 (a Monday), with optional descriptions.
RecordList mondayEntries(std::initializer_list<std::pair<int, const char*>> slots) {
    RecordList list;
    int n = 0;
    for (const auto& [slot, description] : slots) {
        Json entry = {{"id", std::to_string(n++)}, {"projectId", "p"}, {"day", "2024-01-08"}, {"timeSlot", slot}};
        // A null description leaves the key out altogether, which is a different input from a
        // stored empty text, though both end up with the project's default.
        if (description != nullptr) entry["description"] = description;
        list.push_back(makeRecord(std::move(entry)));
    }
    return list;
}

// A row reduced to its shown texts. Equality compares all three, and the stream operator lets a
// failed comparison print readable rows.
struct RowText {
    std::string description;
    std::string start;
    std::string duration;
    friend bool operator==(const RowText&, const RowText&) = default;
    friend std::ostream& operator<<(std::ostream& out, const RowText& r) {
        return out << r.description << " | " << r.start << " | " << r.duration;
    }
};

// Builds the rows without any invoices and formats each one, so a case can state its expectation
// as the reader sees it. The invoice status is left out of the comparison here.
std::vector<RowText> rowTexts(const Json& project, const RecordList& entries) {
    std::vector<RowText> texts;
    for (const auto& row : buildSummaryRows(project, entries, {})) {
        texts.push_back({row.description, formatStartDateTime(row.day, row.slot), formatDuration(row.durationHours)});
    }
    return texts;
}

TEST(ProjectSummaryRows, MergeConsecutiveQuartersOfOneDayWithOneDescription) {
    const Json project = {{"id", "p"}, {"name", "P"}};
    struct Case {
        const char* name;
        RecordList entries;
        std::vector<RowText> rows;
    };
    // Slots are quarter-hours counted from midnight, so 36 is 09:00 and 52 is 13:00. With slots
    // 36, 36, 37 the second 36 is not one past the first and opens its own row; 37 then joins that
    // latest row, giving 15m and 30m. Slots 95 and 0 at midnight stay apart because the day
    // differs. In the case of bad stored data the entry with the text slot comes first, because
    // its day "2024-01-08" sorts before "x".
    const Case cases[] = {
        {"one description",
         mondayEntries({{36, "Design"}, {37, "Design"}, {38, "Design"}}),
         {{"Design", "Mon, Jan 8, 2024, 09:00 AM", "45m"}}},
        {"middle one differs",
         mondayEntries({{36, "Design"}, {37, "Review"}, {38, "Design"}}),
         {{"Design", "Mon, Jan 8, 2024, 09:00 AM", "15m"},
          {"Review", "Mon, Jan 8, 2024, 09:15 AM", "15m"},
          {"Design", "Mon, Jan 8, 2024, 09:30 AM", "15m"}}},
        {"a gap",
         mondayEntries({{36, "Design"}, {38, "Design"}}),
         {{"Design", "Mon, Jan 8, 2024, 09:00 AM", "15m"}, {"Design", "Mon, Jan 8, 2024, 09:30 AM", "15m"}}},
        {"list order is not time order",
         mondayEntries({{38, "X"}, {36, "X"}, {37, "X"}, {0, "X"}, {52, "X"}}),
         {{"X", "Mon, Jan 8, 2024, 12:00 AM", "15m"},
          {"X", "Mon, Jan 8, 2024, 09:00 AM", "45m"},
          {"X", "Mon, Jan 8, 2024, 01:00 PM", "15m"}}},
        {"no description and no default",
         mondayEntries({{40, nullptr}, {41, nullptr}, {42, nullptr}, {43, nullptr}}),
         {{"Professional services", "Mon, Jan 8, 2024, 10:00 AM", "1h"}}},
        {"midnight starts a new day",
         records(R"([{"projectId":"p","day":"2024-01-08","timeSlot":95},)"
                 R"({"projectId":"p","day":"2024-01-09","timeSlot":0}])"),
         {{"Professional services", "Mon, Jan 8, 2024, 11:45 PM", "15m"},
          {"Professional services", "Tue, Jan 9, 2024, 12:00 AM", "15m"}}},
        {"the same slot twice",
         mondayEntries({{36, "A"}, {36, "A"}, {37, "A"}}),
         {{"A", "Mon, Jan 8, 2024, 09:00 AM", "15m"}, {"A", "Mon, Jan 8, 2024, 09:00 AM", "30m"}}},
        {"days sort before slots",
         records(R"([{"projectId":"p","day":"2024-02-01","timeSlot":4},)"
                 R"({"projectId":"p","day":"2023-12-31","timeSlot":90}])"),
         {{"Professional services", "Sun, Dec 31, 2023, 10:30 PM", "15m"},
          {"Professional services", "Thu, Feb 1, 2024, 01:00 AM", "15m"}}},
        {"stored data without a slot or day",
         records(R"([{"projectId":"p","day":"x","timeSlot":4},)"
                 R"({"projectId":"p","day":"2024-01-08","timeSlot":"4"}])"),
         {{"Professional services", "Invalid Date", "15m"}, {"Professional services", "Invalid Date", "15m"}}},
        {"no entries", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(rowTexts(project, c.entries), c.rows) << c.name;
}

TEST(ProjectSummaryRows, EmptyDescriptionsFallBackToTheProjectDefault) {
    const Json project = {{"id", "p"}, {"defaultWorkDescription", "Consulting"}};
    // Joining goes by the effective description: a missing one, an empty one and one that spells
    // out the default all count as "Consulting", so slots 36 to 38 form a single row of 45m.
    const auto rows =
        rowTexts(project, records(R"([{"projectId":"p","day":"2024-01-08","timeSlot":36},)"
                                  R"({"projectId":"p","day":"2024-01-08","timeSlot":37,"description":""},)"
                                  R"({"projectId":"p","day":"2024-01-08","timeSlot":38,)"
                                  R"("description":"Consulting"}])"));
    EXPECT_EQ(rows, (std::vector<RowText>{{"Consulting", "Mon, Jan 8, 2024, 09:00 AM", "45m"}}));
}

// Rows of shuffled entries over a few days, with ties, missing slots and descriptions, come out as sorting the
// entries stably by day and slot and joining neighbours gives them.
TEST(ProjectSummaryRows, MatchAStableSortByDayAndSlotOfAnyList) {
    const Json project = {{"id", "p"}, {"defaultWorkDescription", "Consulting"}};
    const RecordList invoices = records(R"([{"projectId":"p","periodStart":"2024-01-09","periodEnd":"2024-01-10",)"
                                        R"("status":"sent"}])");
    // Days are compared as plain text, so the unreal ones have a fixed place too: the empty day
    // sorts before all dates and "x" after them.
    const char* days[] = {"2024-01-10", "2024-01-08", "2024-01-09", "x", ""};
    // Nothing, empty text and "Consulting" all mean the project's default and must join with one
    // another, while "A" and "B" must not join with them.
    const std::optional<const char*> descriptions[] = {std::nullopt, "", "A", "B", "Consulting"};
    // The fixed seed makes each run draw the same lists, so a failing round number can be
    // reproduced.
    std::mt19937 random(8);
    const auto below = [&](std::size_t bound) { return static_cast<std::size_t>(random() % bound); };
    for (int round = 0; round < 50; ++round) {
        RecordList entries;
        // Between 0 and 59 entries, so an empty list can come up as well.
        for (std::size_t n = below(60); n > 0; --n) {
            Json entry = {{"projectId", "p"}, {"day", days[below(std::size(days))]}};
            // About one entry in eight gets no slot. The others share just eight slots, 30 to 37,
            // so that ties and neighbouring quarters are frequent.
            if (below(8) != 0) entry["timeSlot"] = 30 + static_cast<int>(below(8));
            if (const auto description = descriptions[below(std::size(descriptions))]) {
                entry["description"] = *description;
            }
            entries.push_back(makeRecord(std::move(entry)));
        }

        // One entry in the plain model the rows are checked against, with its description already
        // resolved and a missing slot held as -1.
        struct Quarter {
            std::string day;
            int slot;
            std::string description;
        };
        std::vector<Quarter> quarters;
        for (const auto& entry : entries) {
            const Json& value = entry->json();
            const std::string description = value.value("description", "");
            quarters.push_back({value["day"].get<std::string>(), value.value("timeSlot", -1),
                                description.empty() ? "Consulting" : description});
        }
        // Stability is part of the expected result, because a quarter joins only the entry
        // directly before it. Slots 30 "A", 30 "B", 31 "B" in list order join the last two; with
        // the first two swapped, 31 "B" follows "A" and opens its own row.
        std::ranges::stable_sort(quarters, [](const Quarter& a, const Quarter& b) {
            return a.day != b.day ? a.day < b.day : a.slot < b.slot;
        });
        std::vector<std::tuple<std::string, std::string, std::optional<int>, double, std::string>> expected;
        for (std::size_t i = 0; i < quarters.size(); ++i) {
            const Quarter& q = quarters[i];
            // The previous slot must be a real one: a missing slot is -1, and adding one to it
            // would give slot 0, making an entry without a time run on into midnight.
            if (i > 0 && quarters[i - 1].slot >= 0 && quarters[i - 1].day == q.day &&
                quarters[i - 1].slot + 1 == q.slot && quarters[i - 1].description == q.description) {
                // Quarters add up exactly in binary floating point, so the durations can be
                // compared with plain equality.
                std::get<3>(expected.back()) += 0.25;
                continue;
            }
            // Dates written as year, month, day compare correctly as text. The empty day falls
            // below the period and "x" above it, so neither is billed.
            const bool billed = q.day >= "2024-01-09" && q.day <= "2024-01-10";
            expected.emplace_back(q.description, q.day, q.slot >= 0 ? std::optional(q.slot) : std::nullopt, 0.25,
                                  billed ? "sent" : "no invoice");
        }

        std::vector<std::tuple<std::string, std::string, std::optional<int>, double, std::string>> built;
        for (const auto& row : buildSummaryRows(project, entries, invoices)) {
            built.emplace_back(row.description, row.day, row.slot, row.durationHours, row.invoiceStatus);
        }
        // Stops at the first round that differs.
        ASSERT_EQ(built, expected) << "round " << round;
    }
}

TEST(InvoiceStatusOf, TheFirstCoveringInvoiceOfTheProjectThatIsNotIgnoredDecides) {
    // List order is part of the data: January 8 lies in both the "sent" and the "unsent" period,
    // and the earlier "sent" invoice wins, while January 9 is left to "unsent". The last two
    // invoices each lack one end of their period and so cover no day, not even one on the open
    // side.
    const RecordList invoices = records(R"([
        {"projectId":"other","periodStart":"2024-01-01","periodEnd":"2024-01-31","status":"paid"},
        {"projectId":"p","periodStart":"2024-01-01","periodEnd":"2024-01-10","status":"ignored"},
        {"projectId":"p","periodStart":"2024-01-05","periodEnd":"2024-01-08","status":"sent"},
        {"projectId":"p","periodStart":"2024-01-08","periodEnd":"2024-01-20","status":"unsent"},
        {"projectId":"p","periodStart":"2024-02-01","periodEnd":"2024-02-29","status":"archived"},
        {"projectId":"p","periodEnd":"2024-03-31","status":"paid"},
        {"projectId":"p","periodStart":"2024-04-01","status":"paid"}])");
    struct Case {
        const char* day;
        const char* status;
    };
    const Case cases[] = {
        {"2024-01-04", "no invoice"},                          // only an ignored invoice and another project's cover it
        {"2024-01-05", "sent"},       {"2024-01-08", "sent"},  // both ends of a period count
        {"2024-01-09", "unsent"},     {"2024-01-20", "unsent"},     {"2024-01-21", "no invoice"},
        {"2024-02-29", "archived"},   {"2024-03-15", "no invoice"}, {"2024-04-15", "no invoice"},
    };
    for (const auto& c : cases) EXPECT_EQ(invoiceStatusOf("p", c.day, invoices), c.status) << c.day;
    EXPECT_EQ(invoiceStatusOf("p", "2024-01-09", {}), "no invoice");
}

TEST(SummaryFormats, Durations) {
    // The whole hours are split off first and the rest is turned into minutes: 1.75 leaves 0.75,
    // which is 45m. Zero minutes are dropped after an hour, but a duration below one hour always
    // shows its minutes, so zero reads "0m". Hours are neither grouped into thousands nor turned
    // into days.
    const std::pair<double, const char*> durations[] = {{0, "0m"},     {0.25, "15m"},         {0.75, "45m"},
                                                        {1, "1h"},     {1.75, "1h 45m"},      {10.5, "10h 30m"},
                                                        {100, "100h"}, {2500.25, "2500h 15m"}};
    for (const auto& [hours, text] : durations) EXPECT_EQ(formatDuration(hours), text) << hours;
}

TEST(SummaryFormats, StartDateAndTimeOnTheTwelveHourClock) {
    // Slot 9 is hour 2 with one quarter over, so 02:15. Hours 0 and 12 both show as 12, and the
    // half of the day tells slot 0 from slot 48. Slot 95 is the last of a day, so 96 is refused,
    // as is February 29 of a year that is not a leap year.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"2024-01-08", 36, "Mon, Jan 8, 2024, 09:00 AM"},
        {"2024-01-08", 0, "Mon, Jan 8, 2024, 12:00 AM"},
        {"2024-01-08", 52, "Mon, Jan 8, 2024, 01:00 PM"},
        {"2024-01-08", 48, "Mon, Jan 8, 2024, 12:00 PM"},
        {"2024-02-29", 95, "Thu, Feb 29, 2024, 11:45 PM"},
        {"2024-03-31", 9, "Sun, Mar 31, 2024, 02:15 AM"},
        {"2023-02-29", 0, "Invalid Date"},
        {"2024-01-08", 96, "Invalid Date"},
    };
    for (const auto& [day, slot, text] : cases) EXPECT_EQ(formatStartDateTime(day, slot), text) << day << " " << slot;
}

TEST(ProjectSummaryView, HeaderFootAndChargeLines) {
    // Fills slots 0 to count - 1 of one day without descriptions, so the entries merge into a
    // single row of count quarter-hours. The count has to stay within the 96 slots of a day for
    // the slots to be valid.
    const auto entries = [](int count) {
        RecordList list;
        for (int i = 0; i < count; ++i) {
            list.push_back(makeRecord({{"projectId", "p"}, {"day", "2024-01-08"}, {"timeSlot", i}}));
        }
        return list;
    };
    const auto view = [&](const char* project, int count) {
        return projectSummaryView(Json::parse(project), entries(count), {});
    };

    const Json charged = view(R"({"id":"p","name":"Site","rate":75,"deposit":500})", 40);
    EXPECT_EQ(charged["title"], "Site - Project Summary");
    // The number in brackets counts the merged rows, here 1, and not the 40 recorded quarters.
    EXPECT_EQ(charged["total"], "Total: 10h (1 entries)");
    EXPECT_EQ(charged["totalHours"], "10h");
    // 40 quarters are 10h, and 10 × 75 - 500 = 250.
    EXPECT_EQ(charged["charge"], "$250.00");
    EXPECT_EQ(charged["breakdown"], "(10h × $75.00/hr - $500.00 deposit)");
    EXPECT_EQ(charged["rows"], Json::parse(R"([{"description":"Professional services",)"
                                           R"("start":"Mon, Jan 8, 2024, 12:00 AM","duration":"10h",)"
                                           R"("status":"no invoice","tone":"none"}])"));

    // A deposit larger than the work is not cut off at zero: 2 × 75 - 500 = -350.
    const Json negative = view(R"({"id":"p","name":"Site","rate":75,"deposit":500})", 8);
    EXPECT_EQ(negative["charge"], "-$350.00");

    struct Case {
        const char* project;
        Json charge;
        Json breakdown;
    };
    // Without a rate above zero both texts are null, even when there is a deposit. With a rate but
    // no deposit the charge stands alone, as there is nothing to break down. In the last case 2 ×
    // 1234.50 - 0.50 = 2468.50.
    const Case cases[] = {
        {R"({"id":"p","rate":0,"deposit":500})", nullptr, nullptr},
        {R"({"id":"p","deposit":500})", nullptr, nullptr},
        {R"({"id":"p","rate":75})", "$150.00", nullptr},
        {R"({"id":"p","rate":75,"deposit":0})", "$150.00", nullptr},
        {R"({"id":"p","rate":1234.5,"deposit":0.5})", "$2,468.50", "(2h × $1,234.50/hr - $0.50 deposit)"},
    };
    for (const auto& c : cases) {
        const Json shown = view(c.project, 8);
        EXPECT_EQ(shown["charge"], c.charge) << c.project;
        EXPECT_EQ(shown["breakdown"], c.breakdown) << c.project;
    }

    // Each project's amounts are in its own currency; a yen deposit is deducted in whole yen, as it is shown.
    const Case inCurrencies[] = {
        {R"({"id":"p","rate":75,"deposit":500,"currency":"EUR"})", "-€350.00", "(2h × €75.00/hr - €500.00 deposit)"},
        {R"({"id":"p","rate":1234.5,"currency":"EUR"})", "€2,469.00", nullptr},
        {R"({"id":"p","rate":7500,"deposit":100.5,"currency":"JPY"})", "¥14,899", "(2h × ¥7,500/hr - ¥101 deposit)"},
        {R"({"id":"p","rate":75,"deposit":500,"currency":"USD"})", "-$350.00", "(2h × $75.00/hr - $500.00 deposit)"},
        {R"({"id":"p","rate":75,"deposit":500,"currency":"XYZ"})", "-$350.00", "(2h × $75.00/hr - $500.00 deposit)"},
    };
    // For yen the deposit of 100.5 is rounded to 101 before it is deducted, so 15000 - 101 = 14899
    // agrees with the amounts in the breakdown. The unknown code "XYZ" comes out just like "USD".
    for (const auto& c : inCurrencies) {
        const Json shown = view(c.project, 8);
        EXPECT_EQ(shown["charge"], c.charge) << c.project;
        EXPECT_EQ(shown["breakdown"], c.breakdown) << c.project;
    }

    const Json empty = view(R"({"id":"p","name":"Idle","rate":75})", 0);
    EXPECT_EQ(empty["total"], "Total: 0m (0 entries)");
    EXPECT_TRUE(empty["rows"].empty());
}

TEST(ProjectSummaryView, BadgeTonesFollowTheStatus) {
    // Each invoice covers a single day, so every row from January 1 to 4 gets a status of its own
    // and January 5 gets none.
    const RecordList invoices = records(R"([
        {"projectId":"p","periodStart":"2024-01-01","periodEnd":"2024-01-01","status":"unsent"},
        {"projectId":"p","periodStart":"2024-01-02","periodEnd":"2024-01-02","status":"sent"},
        {"projectId":"p","periodStart":"2024-01-03","periodEnd":"2024-01-03","status":"paid"},
        {"projectId":"p","periodStart":"2024-01-04","periodEnd":"2024-01-04","status":"<b>odd</b>"}])");
    const RecordList entries = records(R"([{"projectId":"p","day":"2024-01-01","timeSlot":1},
        {"projectId":"p","day":"2024-01-02","timeSlot":1},{"projectId":"p","day":"2024-01-03","timeSlot":1},
        {"projectId":"p","day":"2024-01-04","timeSlot":1},{"projectId":"p","day":"2024-01-05","timeSlot":1}])");
    // A status outside the known ones is passed on as stored, while its tone becomes the fixed
    // word "other"; the tone therefore stays within a closed set whatever the record holds.
    const Json rows = projectSummaryView(Json{{"id", "p"}}, entries, invoices)["rows"];
    std::vector<std::pair<std::string, std::string>> shown;
    for (const auto& row : rows) shown.emplace_back(row["status"], row["tone"]);
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{{"unsent", "unsent"},
                                                                       {"sent", "sent"},
                                                                       {"paid", "paid"},
                                                                       {"<b>odd</b>", "other"},
                                                                       {"no invoice", "none"}}));
}

TEST(ProjectSummaryView, RangesOfRowsAndEachColumnsWidestText) {
    // Rows in order: the entry with no valid slot, Jan 8 09:00 "Design" 45m, Jan 8 11:00 "Ünïcödé" 15m and Jan 28
    // 01:00 "Reviewing" 1h 15m.
    const RecordList entries = records(R"([
        {"projectId":"p","day":"2024-01-08","timeSlot":36,"description":"Design"},
        {"projectId":"p","day":"2024-01-08","timeSlot":37,"description":"Design"},
        {"projectId":"p","day":"2024-01-08","timeSlot":38,"description":"Design"},
        {"projectId":"p","day":"2024-01-08","timeSlot":44,"description":"Ünïcödé"},
        {"projectId":"p","day":"2024-01-28","timeSlot":4,"description":"Reviewing"},
        {"projectId":"p","day":"2024-01-28","timeSlot":5,"description":"Reviewing"},
        {"projectId":"p","day":"2024-01-28","timeSlot":6,"description":"Reviewing"},
        {"projectId":"p","day":"2024-01-28","timeSlot":7,"description":"Reviewing"},
        {"projectId":"p","day":"2024-01-28","timeSlot":8,"description":"Reviewing"},
        {"projectId":"p","day":"2024-01-08","description":"No slot"}])");
    // Covers only the row of January 28, so two different statuses occur among the four rows.
    const RecordList invoices = records(R"([
        {"projectId":"p","periodStart":"2024-01-20","periodEnd":"2024-01-31","status":"unsent"}])");
    const ProjectSummary summary(Json{{"id", "p"}, {"name", "P"}}, entries, invoices);
    const Json all = projectSummaryView(Json{{"id", "p"}, {"name", "P"}}, entries, invoices);
    // The checks below pick rows out of the full view by index, so there is no point in going on
    // with another number of rows.
    ASSERT_EQ(summary.rowCount(), 4u);
    EXPECT_EQ(all["count"], 4);
    EXPECT_EQ(all["rows"].size(), 4u);

    const Json firstTwo = summary.view(2);
    // The first view and the range call must agree, so that a window can continue with rows(2,
    // ...) after view(2) without a gap or a repeat. The total still speaks for all rows, however
    // few are sent.
    EXPECT_EQ(firstTwo["rows"], summary.rows(0, 2));
    EXPECT_EQ(firstTwo["total"], all["total"]);
    struct Range {
        std::size_t from;
        std::size_t count;
        std::vector<std::size_t> rows;
    };
    for (const Range& range :
         {Range{1, 2, {1, 2}}, Range{3, 5, {3}}, Range{4, 1, {}}, Range{9, 9, {}}, Range{0, 0, {}}}) {
        // Starts as an empty array because a range at or past the end gives an array without
        // elements, not null. A range that begins inside is shortened instead: five rows from row
        // 3 give just row 3.
        Json expected = Json::array();
        for (const auto row : range.rows) expected.push_back(all["rows"][row]);
        EXPECT_EQ(summary.rows(range.from, range.count), expected) << range.from << "+" << range.count;
    }

    // "Reviewing" has more characters than "Ünïcödé", which has more bytes; one start of each shape, the rows of one
    // morning sharing theirs.
    EXPECT_EQ(all["widest"], Json::parse(R"({
        "description": ["Reviewing", "No slot", "Ünïcödé", "Design"],
        "start": ["Invalid Date", "Mon, Jan 8, 2024, 09:00 AM", "Sun, Jan 28, 2024, 01:00 AM"],
        "duration": ["15m", "45m", "1h 15m"],
        "status": ["no invoice", "unsent"]})"));
    // With no rows the column still gets an empty array, not null.
    EXPECT_EQ(projectSummaryView(Json{{"id", "p"}}, {}, {})["widest"]["start"], Json::array());
}

}  // namespace
}  // namespace brindle
