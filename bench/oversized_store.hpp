#pragma once
// The store with texts stored far beyond what anyone types, as a restored file can bring them, and the same
// store with ordinary texts in their place: 100 projects, 2,000 entries of the first ten on four days, 100
// invoices, the first project selected.
//   names:  the projects named with 99,999 characters each
//   number: the first invoice numbered with 10,000,000 characters

#include "core/json.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brindle::bench {

enum class OversizedTexts { None, Names, Number };

// "plain", "names" or "number".
inline std::optional<OversizedTexts> oversizedTextsNamed(std::string_view name) {
    if (name == "plain") return OversizedTexts::None;
    if (name == "names") return OversizedTexts::Names;
    if (name == "number") return OversizedTexts::Number;
    return std::nullopt;
}

struct OversizedLists {
    Json projects = Json::array();
    Json timeEntries = Json::array();
    Json invoices = Json::array();
    std::string selectedProject = "1700000000000";
};

// `day(k)` for k from 0 to 3 gives the entries' days.
inline OversizedLists oversizedLists(OversizedTexts texts, const std::function<std::string(int)>& day) {
    const auto projectId = [](int p) { return std::to_string(1'700'000'000'000 + p); };
    OversizedLists lists;
    for (int p = 0; p < 100; ++p) {
        lists.projects.push_back(
            {{"id", projectId(p)},
             {"name", texts == OversizedTexts::Names ? std::string(99'999, static_cast<char>('a' + p % 26))
                                                     : "Project " + std::to_string(p)},
             {"color", "blue"}});
    }
    for (int i = 0; i < 2'000; ++i) {
        lists.timeEntries.push_back({{"id", std::to_string(1'736'000'000'000 + i)},
                                     {"projectId", projectId(i % 10)},
                                     {"day", day(i / 96 % 4)},
                                     {"timeSlot", i % 96}});
    }
    for (int n = 0; n < 100; ++n) {
        const bool longNumber = n == 0 && texts == OversizedTexts::Number;
        lists.invoices.push_back({{"id", std::to_string(1'735'000'000'000 + n)},
                                  {"projectId", projectId(n % 10)},
                                  {"invoiceNumber", longNumber ? "INV-" + std::string(10'000'000, '7')
                                                               : "INV-202412-" + std::to_string(100 + n)},
                                  {"invoiceDate", "2024-12-31"},
                                  {"total", 100},
                                  {"status", "sent"},
                                  {"timeEntryIds", Json::array()}});
    }
    return lists;
}

}  // namespace brindle::bench
