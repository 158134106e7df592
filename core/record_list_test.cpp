/*
 * Checks that records are found by pointer in ordered and unordered lists, that erasing by
 * position keeps the rest in order, and that a stored list gives back the bytes of its records.
 * Each test runs a table of cases through one loop. The position cases depend on the order in
 * which records are made, because every new record takes a higher serial.
 */
#include "core/record_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindle {
namespace {

RecordList made(int count) {
    RecordList list;
    for (int i = 0; i < count; ++i) list.push_back(makeRecord(Json{{"id", i}}));
    return list;
}

TEST(RecordList, PositionsAreFoundInListsInAnyOrderAndAbsentRecordsAreLeftOut) {
    const RecordList rising = made(9);
    RecordList shuffled = {rising[4], rising[0], rising[8], rising[2], rising[6]};
    shuffled.push_back(makeRecord(Json{{"id", "replaced in place"}}));
    std::swap(shuffled[1], shuffled.back());  // a newer record before older ones, as a record edited in place
    // Made last, so its serial is above all the listed ones: bisection runs to list.size(), and
    // only the full search shows that it is absent.
    const RecordPtr stranger = makeRecord(Json{{"id", "not listed"}});

    struct Case {
        const RecordList& list;
        std::vector<const Record*> records;
        std::vector<std::size_t> positions;
    };
    // Positions come back rising whatever the order asked, so 7, 0, 8 gives 0, 7, 8. shuffled[5]
    // has the lowest serial of its list, so bisection lands at the front and the fallback search
    // must find it.
    const std::vector<Case> cases = {
        {rising, {rising[7].get(), rising[0].get(), rising[8].get()}, {0, 7, 8}},
        {rising, {rising[3].get(), stranger.get(), rising[3].get()}, {3}},
        {rising, {}, {}},
        {shuffled, {shuffled[1].get(), shuffled[5].get(), shuffled[2].get()}, {1, 2, 5}},
        {shuffled, {stranger.get(), shuffled[3].get()}, {3}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(positionsOf(cases[i].list, cases[i].records), cases[i].positions) << "case " << i;
    }
}

TEST(RecordList, ErasingAtPositionsKeepsTheOthersInOrder) {
    for (const auto& [positions, left] : std::vector<std::pair<std::vector<std::size_t>, std::vector<int>>>{
             {{}, {0, 1, 2, 3, 4}},
             {{0}, {1, 2, 3, 4}},
             {{4}, {0, 1, 2, 3}},
             {{1, 3}, {0, 2, 4}},
             {{0, 1, 2, 3, 4}, {}},
         }) {
        // Made afresh for each case, as eraseAt works in place. For positions 1 and 3, the 2 moves
        // to index 1 and the 4 to index 2 before the list is cut to three.
        std::vector<int> list = {0, 1, 2, 3, 4};
        eraseAt(list, positions);
        EXPECT_EQ(list, left);
    }
}

// Each record keeps its text as stored, whatever JSON.parse and JSON.stringify would make of it; only the
// space between records goes.
TEST(RecordList, AStoredListKeepsEveryRecordsTextByteForByte) {
    struct Case {
        std::string stored;
        std::vector<std::string> texts;
    };
    const std::string oddSpacing = "{ \"b\" : [ 1 ,2 ],\n\t\"a\":\"x\" }";
    // A double cannot hold the three totals as written, so text rebuilt from the parsed value
    // would differ. The strings with quotes, commas and brackets check that the splitter does not
    // cut inside them.
    const Case cases[] = {
        {"[]", {}},
        {" [\n] ", {}},
        {R"([{"total":1e999},{"total":123456789012345678901234567890123456789},{"total":1e-400}])",
         {R"({"total":1e999})", R"({"total":123456789012345678901234567890123456789})", R"({"total":1e-400})"}},
        {"[ " + oddSpacing + " ,\r\n" + oddSpacing + "]", {oddSpacing, oddSpacing}},
        {R"([ "a \"],\" b" , 7 ,null, [[]] ,{"k":"}\\"}])", {R"("a \"],\" b")", "7", "null", "[[]]", R"({"k":"}\\"})"}},
        // Text that is not UTF-8 is written anew, as it reads.
        {"[{\"name\":\"caf\xE9\"}, {\"name\":\"caf\xC3\xA9\"}]",
         {"{\"name\":\"caf\uFFFD\"}", "{\"name\":\"caf\xC3\xA9\"}"}},
    };
    for (const auto& c : cases) {
        const auto read = readStoredList(c.stored);
        // An ASSERT, because the loops below dereference both the expected and the optional.
        ASSERT_TRUE(read && *read) << c.stored;
        std::vector<std::string> texts;
        for (const auto& record : **read) texts.push_back(record->text());
        EXPECT_EQ(texts, c.texts) << c.stored;
        for (const auto& record : **read) EXPECT_EQ(record->json(), parseJson(record->text()).value()) << c.stored;
    }

    // Text that is not JSON is a failure, while JSON that is no array is a success holding
    // nothing.
    EXPECT_FALSE(readStoredList("[1,]"));
    const auto noList = readStoredList("{\"a\":[1]}");
    ASSERT_TRUE(noList);
    EXPECT_FALSE(*noList);
}

}  // namespace
}  // namespace brindle
