#pragma once
// The diagnostic console of a host with a page: every line goes to standard error and, as a "console" event,
// to the page's own console; never to the log file.

#include "core/platform.hpp"

namespace brindle {

class PageConsole final : public Console {
public:
    // `events` outlives the console.
    explicit PageConsole(EventSink& events) : events_(events) {}
    void write(Level level, std::string_view line) override;

private:
    EventSink& events_;
};

}  // namespace brindle
