#include "core/issued_numbers.hpp"

#include "core/records.hpp"
#include "core/testing/memory_store.hpp"

#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(IssuedNumbers, InvoiceNumbersReadBackIntoPrefixMonthAndSequence) {
    const struct {
        const char* number;
        std::optional<std::tuple<std::string_view, std::string_view, std::uint64_t>> parts;
    } cases[] = {
        {"INV-202503-004", {{"INV-", "202503", 4}}},
        {"INV-2024-202503-001", {{"INV-2024-", "202503", 1}}},  // a prefix that another begins
        {"A-202512-1234", {{"A-", "202512", 1234}}},
        {"202503-007", {{"", "202503", 7}}},
        {"INV-202503-999999999999999", {{"INV-", "202503", 999'999'999'999'999}}},
        {"INV-202503-9999999999999999", std::nullopt},  // more digits than a stored number keeps
        {"INV-202503-", std::nullopt},
        {"INV-20253-001", std::nullopt},
        {"INV-202503-0a1", std::nullopt},
        {"INV-202503", std::nullopt},
        {"A-", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parts = parseInvoiceNumber(c.number);
        ASSERT_EQ(parts.has_value(), c.parts.has_value()) << c.number;
        if (!parts) continue;
        EXPECT_EQ(std::tuple(parts->prefix, parts->yearMonth, parts->sequence), *c.parts) << c.number;
    }
    EXPECT_EQ(yearMonthText(LocalDate{std::chrono::year{2025}, std::chrono::March, std::chrono::day{31}}), "202503");
}

TEST(IssuedNumbers, TheRecordOnlyRisesPerExactPrefixAndMonthAndKeepsWhatItCannotRead) {
    const struct {
        const char* name;
        std::optional<std::string_view> stored;
        std::uint64_t inv, longer, april;  // highest of "INV-" in March, "INV-2024-" in March, "INV-" in April
    } cases[] = {
        {"absent", std::nullopt, 0, 0, 0},
        {"not JSON", "not json", 0, 0, 0},
        {"not an object", "[4]", 0, 0, 0},
        {"one prefix", R"({"INV-":{"202503":4}})", 4, 0, 0},
        {"two prefixes", R"({"INV-":{"202503":4},"INV-2024-":{"202503":9}})", 4, 9, 0},
        {"values it cannot read", R"({"INV-":{"202503":"4","202504":-1},"INV-2024-":3})", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IssuedNumbers issued(c.stored);
        EXPECT_EQ(issued.highest("INV-", "202503"), c.inv);
        EXPECT_EQ(issued.highest("INV-2024-", "202503"), c.longer);
        EXPECT_EQ(issued.highest("INV-", "202504"), c.april);
    }

    IssuedNumbers issued(R"({"INV-":{"202503":4},"note":"kept"})");
    EXPECT_FALSE(issued.raise("INV-", "202503", 3));
    EXPECT_FALSE(issued.raiseByNumber("INV-202503-004"));
    EXPECT_FALSE(issued.raiseByNumber("not a number"));
    EXPECT_TRUE(issued.raiseByNumber("INV-2024-202503-002"));
    EXPECT_TRUE(issued.raiseByInvoices(Json::parse(R"([{"invoiceNumber":"INV-202503-005"},{"id":"no number"},7])")));
    EXPECT_EQ(issued.text(), R"({"INV-":{"202503":5},"note":"kept","INV-2024-":{"202503":2}})");
}

TEST(IssuedNumbers, ARestoreKeepsTheHigherOfTheRestoredAndTheCurrentRecord) {
    using Entries = KeyValueStore::Entries;
    const std::string key(keys::issuedNumbers);
    const std::string invoices(keys::invoices);
    const struct {
        const char* name;
        Entries current;
        Entries restored;
        Entries expected;
    } cases[] = {
        {"an older backup, the current store with a record",
         {{key, R"({"INV-":{"202503":4}})"}},
         {{invoices, R"([{"invoiceNumber":"INV-202503-002"}])"}},
         {{invoices, R"([{"invoiceNumber":"INV-202503-002"}])"}, {key, R"({"INV-":{"202503":4}})"}}},
        {"an older backup, the current store without a record: its invoices count",
         {{invoices, R"([{"invoiceNumber":"INV-202503-003"},{"invoiceNumber":"INV-2024-202503-001"}])"}},
         {{"disclaimer", "true"}},
         {{"disclaimer", "true"}, {key, R"({"INV-":{"202503":3},"INV-2024-":{"202503":1}})"}}},
        {"a newer backup is restored as it is",
         {{key, R"({"INV-":{"202503":2}})"}},
         {{key, R"({"INV-":{"202503":7}})"}, {"disclaimer", "true"}},
         {{key, R"({"INV-":{"202503":7}})"}, {"disclaimer", "true"}}},
        {"a backup whose invoices issued more is restored as it is",
         {{key, R"({"INV-":{"202503":2}})"}},
         {{invoices, R"([{"invoiceNumber":"INV-202503-003"}])"}},
         {{invoices, R"([{"invoiceNumber":"INV-202503-003"}])"}}},
        {"each prefix and month keeps its higher, in the record's place",
         {{key, R"({"INV-":{"202503":4},"INV-2024-":{"202503":1}})"}},
         {{key, R"({"INV-":{"202503":2,"202502":8}})"}, {"disclaimer", "true"}},
         // Month names read as array indices, which come first in ascending order, as the page would read them.
         {{key, R"({"INV-":{"202502":8,"202503":4},"INV-2024-":{"202503":1}})"}, {"disclaimer", "true"}}},
        {"nothing issued on either side", {{"disclaimer", "true"}}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::MemoryStore current;
        for (const auto& [k, v] : c.current) current.set(k, v);
        Entries restored = c.restored;
        keepIssuedNumbers(current, restored);
        EXPECT_EQ(restored, c.expected);
    }
}

}  // namespace
}  // namespace brindle
