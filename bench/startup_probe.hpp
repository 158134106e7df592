#pragma once
// What the start-up benchmark's programs share: the page-side watch that says when the first screen was
// painted, and the memory of the processes once it was. The application and the reference (a bare web
// view showing a static copy of the first screen) run the same scripts, so both end at the same moment.

#include "core/json.hpp"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace brindle::bench {

// Runs at the start of the document: the screen counts as shown at the first painted frame after the
// week calendar's cells are in the document (a frame callback, then a task: the frame has been painted).
// The moment is taken in the page, on the wall clock, so that a late "load finished" adds nothing.
inline constexpr std::string_view kStartScript = R"js((() => {
  const cells = ".wc-rows .wc-cell";
  const marks = {};
  document.addEventListener("DOMContentLoaded", () => { marks.domReadyMs = performance.now(); });
  window.__startupMarks = marks;
  window.__startupShown = new Promise((resolve) => {
    const found = () => {
      if (!document.querySelector(cells)) return false;
      marks.cellsMs = performance.now();
      requestAnimationFrame(() => setTimeout(() => {
        marks.paintedMs = performance.now();
        resolve(performance.timeOrigin + marks.paintedMs);
      }, 0));
      return true;
    };
    if (found()) return;
    const watch = new MutationObserver(() => { if (found()) watch.disconnect(); });
    watch.observe(document, { childList: true, subtree: true });
  });
})();)js";

// The async function body run once the page has loaded: the moment shown and the page's own marks.
inline constexpr std::string_view kShownScript = R"js(
  const shownAt = await window.__startupShown;
  return JSON.stringify({ shownAt, ...window.__startupMarks });)js";

// The same, with a static copy of the document as it shows three seconds later: its markup with every style sheet's
// rules inlined, form values kept, scripts left out, and the scroll position restored.
inline constexpr std::string_view kCopyScript = R"js(
  const shownAt = await window.__startupShown;
  await new Promise((settled) => setTimeout(settled, 3000));  // the scroll to the working day is smooth
  const copy = document.documentElement.cloneNode(true);
  const fields = document.querySelectorAll("input, textarea, select");
  copy.querySelectorAll("input, textarea, select").forEach((field, i) => {
    if (field.tagName === "INPUT") field.setAttribute("value", fields[i].value);
    else if (field.tagName === "TEXTAREA") field.textContent = fields[i].value;
  });
  copy.querySelectorAll("script, link[rel=stylesheet]").forEach((node) => node.remove());
  const css = [...document.styleSheets].map((sheet) => [...sheet.cssRules].map((rule) => rule.cssText).join("\n"));
  const style = document.createElement("style");
  style.textContent = css.join("\n");
  copy.querySelector("head").append(style);
  let html = "<!doctype html>\n" + copy.outerHTML;
  if (window.scrollY > 0) html = html.replace("</body>", `<script>scrollTo(0, ${window.scrollY})</script></body>`);
  return JSON.stringify({ shownAt, ...window.__startupMarks, copy: html });)js";

inline long long wallClockNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// "Rss:" and "Pss:" of a process, in kB, from its smaps_rollup.
inline std::pair<long, long> residentKb(const std::filesystem::path& process) {
    std::ifstream rollup(process / "smaps_rollup");
    long rss = -1, pss = -1;
    for (std::string line; std::getline(rollup, line);) {
        std::istringstream fields(line);
        std::string key;
        long value = 0;
        if (!(fields >> key >> value)) continue;  // the first line names the mapping
        if (key == "Rss:") rss = value;
        if (key == "Pss:") pss = value;
    }
    return {rss, pss};
}

// One line for this process ("app") and one for each web process it started ("web"), and the network
// process ("network").
inline void printMemory() {
    const auto [appRss, appPss] = residentKb("/proc/self");
    std::printf("memory app rss-kb %ld pss-kb %ld\n", appRss, appPss);
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        long pid = 0;
        while (children >> pid) {
            const std::filesystem::path process = "/proc/" + std::to_string(pid);
            std::string name;
            std::getline(std::ifstream(process / "comm"), name);
            const char* role = name.starts_with("WebKitWebProces")   ? "web"
                               : name.starts_with("WebKitNetworkPr") ? "network"
                                                                     : nullptr;
            if (role == nullptr) continue;
            const auto [rss, pss] = residentKb(process);
            std::printf("memory %s rss-kb %ld pss-kb %ld\n", role, rss, pss);
        }
    }
    std::fflush(stdout);
}

// Prints what the shown script answered: the moment shown (from the page's clock and, as a check, from
// this process's when the answer came), the page's marks and the memory; writes the copy when asked.
// False when the page gave no answer.
inline bool reportShown(const std::string& answer, const std::string& copyPath) {
    const long long answeredAt = wallClockNs();
    const Json shown = Json::parse(answer, nullptr, false);
    if (!shown.is_object() || !shown.contains("shownAt")) {
        std::fprintf(stderr, "the page gave no start-up answer: %s\n", answer.c_str());
        return false;
    }
    std::printf("shown-at-ns %lld\n", static_cast<long long>(shown["shownAt"].get<double>() * 1e6));
    std::printf("answered-at-ns %lld\n", answeredAt);
    for (const char* mark : {"domReadyMs", "cellsMs", "paintedMs"}) {
        if (shown.contains(mark)) std::printf("page %s %.1f\n", mark, shown[mark].get<double>());
    }
    if (!copyPath.empty()) std::ofstream(copyPath) << shown["copy"].get<std::string>();
    printMemory();
    return true;
}

}  // namespace brindle::bench
