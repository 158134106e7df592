#pragma once
// Runs part of a test in a child process: a part that must give up powers the test keeps, or one that
// might never answer and must not take the test down with it.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace brindle::testing {

// The lines `body` returns in a child process, run once `prepare` has succeeded there ("not prepared"
// when it has not). A child with no answer after 10 s is killed and answers "no answer in 10 s"; one
// that ends badly adds a line with its status.
inline std::vector<std::string> linesFromChild(const std::function<bool()>& prepare,
                                               const std::function<std::vector<std::string>()>& body) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {"no pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        std::string out = "not prepared\n";
        if (prepare()) {
            out.clear();
            for (const auto& line : body()) out += line + "\n";
        }
        for (std::size_t done = 0; done < out.size();) {
            const ssize_t put = ::write(ends[1], out.data() + done, out.size() - done);
            if (put <= 0) ::_exit(3);
            done += static_cast<std::size_t>(put);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        return {"no child"};
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string out;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{.fd = ends[0], .events = POLLIN, .revents = 0};
        const int ready = left.count() > 0 ? ::poll(&readable, 1, static_cast<int>(left.count())) : 0;
        if (ready == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            ::close(ends[0]);
            return {"no answer in 10 s"};
        }
        if (ready < 0) continue;
        char buffer[4096];
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got <= 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::vector<std::string> lines;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) lines.push_back("child status " + std::to_string(status));
    return lines;
}

}  // namespace brindle::testing
