#!/usr/bin/env bash
# Runs tools/check_naming.sh over a small tree: a name that breaks .clang-tidy's rules in a checked file or
# in a header of the checked folder fails it, a header of another folder and a NOLINT do not, and the
# compile errors clang 14 makes of std::expected's copies do not hide a name or fail a clean file.
set -euo pipefail
sourceDir=$(cd "$(dirname "$0")/.." && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

mkdir -p "$tree/tools" "$tree/sample" "$tree/other" "$tree/build"
cp "$sourceDir/tools/check_naming.sh" "$tree/tools/"
cp "$sourceDir/.clang-tidy" "$tree/"
cat >"$tree/sample/copies.hpp" <<'CODE'
#include <expected>
#include <string>
struct Item {
    int value;
};
inline int copied(std::expected<Item, std::string> loaded) {
    auto copy = loaded;
    return copy->value;
}
CODE
printf '#include "sample/copies.hpp"\nint twice(int value) {\n    return 2 * value;\n}\n' >"$tree/sample/clean.cpp"
printf '#include "sample/copies.hpp"\nstd::expected<Item, std::string> Load_Item() {\n    return Item{1};\n}\n' \
    >"$tree/sample/bad_function.cpp"
printf 'class bad_widget {};\n' >"$tree/sample/widget.hpp"
printf 'int Other_Count = 0;\n' >"$tree/other/counts.hpp"
printf '#include "sample/widget.hpp"\n#include "other/counts.hpp"\n' >"$tree/sample/headers.cpp"
printf 'int Stored_Key = 0;  // NOLINT(readability-identifier-naming): named by the file format\n' \
    >"$tree/sample/excused.cpp"
printf 'int Other_Count = 0;\n' >"$tree/other/other.cpp"

# check <what> <compiled file> <status> <text the report holds> [<text it must not hold>]
check() {
    printf '[{"directory":"%s","command":"/usr/bin/c++ -I%s -std=c++23 -Wall -c %s","file":"%s"}]\n' \
        "$tree/build" "$tree" "$tree/$2" "$tree/$2" >"$tree/build/compile_commands.json"
    local status=0 report
    report=$(bash "$tree/tools/check_naming.sh" "$tree/build" sample 2>&1) || status=$?
    if [ "$status" != "$3" ] || [[ "$report" != *"$4"* ]] || { [ -n "${5:-}" ] && [[ "$report" == *"$5"* ]]; }; then
        printf 'FAIL %s: status %s, report:\n%s\n' "$1" "$status" "$report"
        failures=$((failures + 1))
    fi
}

check "a clean file passes, copies of std::expected and all" sample/clean.cpp 0 \
    "names follow the naming rules in 1 compiled files of sample"
check "a function's name is reported where it stands, std::expected in its type" sample/bad_function.cpp 1 \
    "sample/bad_function.cpp:2:34: error: invalid case style for function 'Load_Item'"
check "a header of the folder counts, a header of another folder does not" sample/headers.cpp 1 \
    "sample/widget.hpp:1:7: error: invalid case style for class 'bad_widget'" "Other_Count"
check "a NOLINT with its reason excuses a name" sample/excused.cpp 0 "names follow the naming rules"
check "a folder the build compiles nothing of fails" other/other.cpp 1 "the build compiles no files under sample"

[ "$failures" -eq 0 ] || exit 1
