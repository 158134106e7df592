/*
 * Prints a line to standard error, then emits it as an event.
 */
#include "shell/page_console.hpp"

#include <iostream>

namespace brindle {

void PageConsole::write(Level level, std::string_view line) {
    std::cerr << line << std::endl;
    // Indexed by the numeric value of Level.
    static constexpr const char* names[] = {"log", "warn", "error"};
    events_.emit("console", Json{{"level", names[static_cast<int>(level)]}, {"line", line}});
}

}  // namespace brindle
