#pragma once
// Finds font files by the characters they cover, through fontconfig: whatever fonts this machine has
// installed and configured, rather than paths that only one distribution's packages lay out.

#include "invoicing/box_layout.hpp"

#include <fontconfig/fontconfig.h>

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace brindle {

struct FoundFont {
    std::string path;
    std::vector<char32_t> covers;  // the characters asked for that the font has, in ascending order
    friend bool operator==(const FoundFont&, const FoundFont&) = default;
};

class FontFinder {
public:
    // The configuration is read at the first lookup, so a finder that is never asked costs nothing;
    // fontconfig takes it from FONTCONFIG_FILE when that is set then.
    FontFinder() = default;
    FontFinder(const FontFinder&) = delete;
    FontFinder& operator=(const FontFinder&) = delete;
    ~FontFinder();

    // The one finder of the program, so that every document shares its answers.
    static FontFinder& system();

    // The TrueType fonts that have any of `characters` (ascending, without repeats), best sans of the
    // weight first. Each set is looked up once; the answer is kept for the life of the finder, so
    // fonts installed meanwhile are seen from the next start.
    std::vector<FoundFont> covering(const std::vector<char32_t>& characters, FontWeight weight);

    // The files that can stand in for `family` when it cannot be embedded: upright TrueType fonts of exactly
    // this weight with every one of `characters` (ascending), in fontconfig's order for that family. The
    // caller checks their metrics: fontconfig also offers fonts that merely look alike.
    std::vector<std::string> standIns(const std::string& family, FontWeight weight,
                                      const std::vector<char32_t>& characters);

    // How many times fontconfig itself was asked for fallbacks.
    [[nodiscard]] std::size_t lookups() const;

private:
    // Null when fontconfig could not read a configuration.
    FcConfig* config();
    std::vector<FoundFont> lookUp(const std::vector<char32_t>& characters, FontWeight weight);

    mutable std::mutex mutex_;  // documents may be drawn on any thread
    bool configured_ = false;
    FcConfig* config_ = nullptr;  // null when fontconfig could not read a configuration
    std::map<std::pair<FontWeight, std::vector<char32_t>>, std::vector<FoundFont>> answers_;
    std::size_t lookups_ = 0;
};

}  // namespace brindle
