/*
 * Pins how stored records are read and changed: which values count as absent, how an invoice
 * status moves on, and that a change leaves unrelated fields alone. A time entry is read by two
 * routes, from stored text through readRecord and from a parsed value through makeRecord, and both
 * must give the same answers. The views keep references or string views into their source, so the
 * tests keep that source alive while they ask.
 */
#include "core/records.hpp"

#include "core/json_text.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace brindle {
namespace {

// A text that does not parse makes value() throw, so a mistyped case fails the test instead of
// being compared as an empty value.
Json json(std::string_view text) {
    return parseJson(text).value();
}

TEST(Records, SeedProjectsAreTheThreeStarterProjects) {
    EXPECT_EQ(listText(seedProjects()),
              R"([{"id":"1","name":"Client Work A","color":"blue"},{"id":"2","name":"Client Work B","color":"green"},)"
              R"({"id":"3","name":"Internal Project","color":"purple"}])");
}

TEST(Records, TimeEntryFieldsReadAlikeFromStoredTextAndFromAValue) {
    struct Case {
        std::string_view record;
        std::optional<int> slot;
        std::optional<std::string_view> description;
        std::string_view projectId;
    };
    // A slot is judged by its value, not its spelling: 37.0 reads as 37, while 37.5 and the text
    // "37" read as nothing. 95 is the last slot and 96 the first one refused.
    const Case cases[] = {
        {R"({"projectId":"1","timeSlot":37,"description":"Call"})", 37, "Call", "1"},
        {R"({"projectId":"1","timeSlot":37.0,"description":""})", 37, std::nullopt, "1"},
        {R"({"projectId":1,"timeSlot":0})", 0, std::nullopt, ""},
        {R"({"timeSlot":95,"description":["x"]})", 95, std::nullopt, ""},
        {R"({"timeSlot":37.5})", std::nullopt, std::nullopt, ""},
        {R"({"timeSlot":"37"})", std::nullopt, std::nullopt, ""},
        {R"({"timeSlot":96})", std::nullopt, std::nullopt, ""},
        {R"({"timeSlot":-1})", std::nullopt, std::nullopt, ""},
        {R"({"timeSlot":1e300})", std::nullopt, std::nullopt, ""},
        {R"({"timeSlot":1e400})", std::nullopt, std::nullopt, ""},
        {R"({"timeSlot":1e-400})", 0, std::nullopt, ""},  // too small for a double: zero
        {R"({"timeSlot":null})", std::nullopt, std::nullopt, ""},
        {R"([1,2])", std::nullopt, std::nullopt, ""},
        {R"("text")", std::nullopt, std::nullopt, ""},
        // A repeated name keeps its last value, of whatever kind.
        {R"({"projectId":"1","projectId":"2","timeSlot":3,"timeSlot":4})", 4, std::nullopt, "2"},
        {R"({"projectId":"1","projectId":2})", std::nullopt, std::nullopt, ""},
        {R"( { "projectId" : "1" , "timeSlot" : 3 } )", 3, std::nullopt, "1"},
        {R"({"description":"Caf\u00e9 \"Ost\"","projectId":"\u0031"})", std::nullopt, "Café \"Ost\"", "1"},
        {R"({"proj\u0065ctId":"7","description":"Café ☕"})", std::nullopt, "Café ☕", "7"},
        {"{\"description\":\"a\xFF\",\"projectId\":\"1\"}", std::nullopt, "a\uFFFD", "1"},
        {R"({"projectId":"1","timeSlot":3,"extra":{"nested":true}})", 3, std::nullopt, "1"},
    };
    for (const auto& c : cases) {
        const auto read = readRecord(std::string(c.record));
        ASSERT_NE(read, nullptr) << c.record;
        const auto made = makeRecord(json(c.record));
        // Both routes face the same expectations. The entry's texts point into the record, so read
        // and made have to outlive it.
        for (const Record* record : {read.get(), made.get()}) {
            const TimeEntryRecord entry(*record);
            EXPECT_EQ(entry.timeSlot(), c.slot) << c.record;
            EXPECT_EQ(entry.description(), c.description) << c.record;
            EXPECT_EQ(entry.projectId(), c.projectId) << c.record;
        }
        // The stored text comes back byte for byte, spaces, repeated names and the stray 0xFF
        // included, although the description of that last record reads with U+FFFD in its place.
        EXPECT_EQ(read->text(), c.record);
        EXPECT_EQ(read->json(), json(c.record)) << c.record;
    }
}

TEST(Records, AFlatRecordIsParsedOnceWhicheverThreadAsksFirst) {
    const auto record = readRecord(R"({"id":"1","projectId":"2","day":"2024-03-01","timeSlot":5})");
    ASSERT_TRUE(record->flat());
    // Sized before the threads start, so the elements do not move and each thread writes to its
    // own.
    std::vector<const Json*> seen(4);
    {
        // The jthreads join when this scope closes, so the results are complete before they are
        // compared below.
        std::vector<std::jthread> threads;
        for (auto& at : seen) threads.emplace_back([&] { at = &record->json(); });
    }
    // Equal addresses show that the threads share one parsed value; equal contents alone would
    // not.
    for (const Json* value : seen) EXPECT_EQ(value, seen.front());
    EXPECT_EQ(seen.front()->at("day"), "2024-03-01");
    EXPECT_EQ(readRecord("[1,"), nullptr);
    // The brackets balance, so it is the depth, one level past the limit, that gets this text
    // refused.
    EXPECT_EQ(readRecord(std::string(kMaxRecordDepth + 1, '[') + std::string(kMaxRecordDepth + 1, ']')), nullptr);
}

TEST(Records, ProjectAndInvoiceFieldsOfTheWrongKindReadAsAbsent) {
    const auto project = json(R"({"id":"7","name":"A","rate":"50","deposit":0,"clientName":"","clientEmail":"a@b.c"})");
    const ProjectRecord p(project);
    EXPECT_EQ(p.id(), "7");
    EXPECT_EQ(p.color(), "");
    EXPECT_EQ(p.rate(), std::nullopt);
    // A stored 0 is a value here, unlike the rate "50", which is text and therefore absent.
    EXPECT_EQ(p.deposit(), 0.0);
    EXPECT_EQ(p.clientName(), std::nullopt);
    EXPECT_EQ(p.clientEmail(), "a@b.c");
    EXPECT_EQ(p.invoicePrefix(), std::nullopt);

    const auto invoice = json(R"({"status":"Paid","hours":1.25,"total":"9","timeEntryIds":["a",1,null,"b"]})");
    const InvoiceRecord i(invoice);
    EXPECT_EQ(i.status(), std::nullopt);
    EXPECT_EQ(i.hours(), 1.25);
    EXPECT_EQ(i.total(), std::nullopt);
    EXPECT_EQ(i.timeEntryIds(), (std::vector<std::string_view>{"a", "b"}));
    // The temporary Json lives until the end of the whole expression, so the view's reference
    // still holds when the ids are asked for.
    EXPECT_TRUE(InvoiceRecord(json(R"({"timeEntryIds":"a"})")).timeEntryIds().empty());
}

TEST(Records, InvoiceStatusCyclesAndUnknownTextsRestartIt) {
    struct Case {
        std::string_view stored;
        std::string_view next;
    };
    // "Sent" differs from a stored value just by its capital, so it parses to nothing and goes to
    // unsent rather than to paid.
    const Case cases[] = {
        {"unsent", "sent"},    {"sent", "paid"},   {"paid", "ignored"},
        {"ignored", "unsent"}, {"Sent", "unsent"}, {"", "unsent"},
    };
    for (const auto& c : cases) EXPECT_EQ(invoiceStatusText(nextInvoiceStatus(parseInvoiceStatus(c.stored))), c.next);
}

TEST(Records, ChangingFieldsKeepsEveryOtherFieldInPlace) {
    const auto project = json(R"({"id":"1","name":"A","color":"red","futureField":{"x":1},"rate":10})");
    // The name changes in its old place, clientName goes to the end, and the 0 and the empty text
    // are stored as given rather than dropping their fields.
    EXPECT_EQ(toJsonText(withFields(project, Json{{"rate", 0}, {"clientName", ""}, {"name", "B"}})),
              R"({"id":"1","name":"B","color":"red","futureField":{"x":1},"rate":0,"clientName":""})");
    // A record that is no object has no fields to keep, so the result holds the change alone.
    EXPECT_EQ(toJsonText(withFields(Json(5), Json{{"status", "sent"}})), R"({"status":"sent"})");
}

}  // namespace
}  // namespace brindle
