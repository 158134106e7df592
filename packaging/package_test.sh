#!/usr/bin/env bash
# Builds the Debian package with CPack from the install rules and checks it the way a user's machine
# and the archive tools would see it: its file list and control fields, lintian, the desktop entry and
# AppStream validators, then an install into a throw-away root whose program is started from the menu
# entry's command under an X server of its own until its window shows, and a removal that takes every
# installed file and none of the user's data.
#
# Environment: BRINDLE_BUILD_DIR (a configured and built tree), BRINDLE_SOURCE_DIR.
set -euo pipefail
build=${BRINDLE_BUILD_DIR:?}
source=${BRINDLE_SOURCE_DIR:?}
id=com.brindle.udevova
package=brindle-zevuvid-udevova
product="Brindle Zevuvid Udevova"

work=$(mktemp -d /tmp/brindle-package-XXXXXX)
xvfb_pid=
app_pid=
cleanup() {
  set +e
  for pid in $app_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_equal() {  # what, expected, actual
  if [ "$2" != "$3" ]; then fail "$1: expected [$2], got [$3]"; fi
}

echo "== cpack"
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
expect_equal "package file name" "${package}_1.0.2_$(dpkg --print-architecture).deb" "$(basename "$deb")"
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"

echo "== control fields"
dpkg-deb -f "$deb"
expect_equal Package "$package" "$(dpkg-deb -f "$deb" Package)"
expect_equal Version 1.0.2 "$(dpkg-deb -f "$deb" Version)"
expect_equal Architecture "$(dpkg --print-architecture)" "$(dpkg-deb -f "$deb" Architecture)"
[[ "$(dpkg-deb -f "$deb" Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is not 'Name <address>'"
description=$(dpkg-deb -f "$deb" Description)
[ -n "$(head -1 <<<"$description")" ] && [ "$(wc -l <<<"$description")" -gt 1 ] ||
  fail "Description needs a synopsis and a longer text"
# Computed from the binary, the line names the libraries it links with the versions its symbols need.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libgtk-3-0 libwebkit2gtk-4.1-0 libsqlite3-0 libhpdf-2.3.0 libpng16-16 libbrotli1 libfontconfig1; do
  grep -Eq "(^|, )${library//+/\\+} \(>= [^)]+\)" <<<"$depends" || fail "Depends lacks a versioned $library: $depends"
done
# The fonts of invoice text beyond the standard PDF fonts, and those e-invoices embed in their place.
for fonts in fonts-dejavu-core fonts-droid-fallback fonts-liberation2; do
  grep -Eq "(^|, )$fonts(,|$)" <<<"$depends" || fail "Depends lacks $fonts: $depends"
done

echo "== file list"
dpkg-deb -c "$deb" | tee "$work/contents"
# Only the program and its read-only data: no folder under /home, /var or /etc, nothing the user writes.
awk '$1 !~ /^d/ {print $NF}' "$work/contents" | sort >"$work/files"
sort >"$work/expected" <<EOF
./usr/bin/$package
./usr/share/applications/$id.desktop
./usr/share/doc/$package/changelog.gz
./usr/share/doc/$package/copyright
./usr/share/icons/hicolor/128x128/apps/$id.png
./usr/share/icons/hicolor/256x256/apps/$id.png
./usr/share/icons/hicolor/32x32/apps/$id.png
./usr/share/icons/hicolor/scalable/apps/$id.svg
./usr/share/man/man1/$package.1.gz
./usr/share/metainfo/$id.metainfo.xml
EOF
diff -u "$work/expected" "$work/files" || fail "the package holds other files than expected"
awk '$2 != "root/root" {print "not owned by root: " $NF}' "$work/contents" | grep . && fail "files not owned by root"
awk -v bin="./usr/bin/$package" '($NF == bin && $1 != "-rwxr-xr-x") || ($NF != bin && $1 ~ /^-/ && $1 != "-rw-r--r--") ||
  ($1 ~ /^d/ && $1 != "drwxr-xr-x") {print "mode " $1 " of " $NF}' "$work/contents" | grep . && fail "unexpected modes"

echo "== lintian"
lintian --fail-on error --display-info --tag-display-limit 0 "$deb" | tee "$work/lintian" || fail "lintian found errors"
# Every warning left is explained in the packaging notes.
for tag in $(awk '/^W: / {print $3}' "$work/lintian" | sort -u); do
  grep -q "\`$tag\`" "$source/docs/packaging.md" || fail "lintian warning $tag is not explained in docs/packaging.md"
done

echo "== install into a throw-away root"
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg_root() { dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless --log=/dev/null "$@"; }
dpkg_root -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg could not install the package"; exit 1; }

echo "== validators on the installed files"
desktop=$root/usr/share/applications/$id.desktop
desktop-file-validate "$desktop" && echo "desktop-file-validate: no complaints" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"

entry() { sed -n "s/^$1=//p" "$desktop"; }
expect_equal "desktop entry Name" "$product" "$(entry Name)"
expect_equal "desktop entry Icon" "$id" "$(entry Icon)"
expect_equal "desktop entry StartupWMClass" "$id" "$(entry StartupWMClass)"
expect_equal "desktop entry Categories" "Office;ProjectManagement;" "$(entry Categories)"
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo launchable"
grep -Eq '<release version="1\.0\.2" date="[0-9]{4}-[0-9]{2}-[0-9]{2}"' "$metainfo" || fail "metainfo release"

# Each hicolor PNG is as large as the folder it sits in says.
for size in 32 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  expect_equal "pixels of $png" "$size x $size" "$(python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read(24)
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
print("%d x %d" % struct.unpack(">II", data[16:24]))' "$png")"
done

echo "== start the installed program from its menu entry"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 2>"$work/xvfb.log" &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do grep -q . "$work/display" 2>/dev/null && break; sleep 0.1; done
display=:$(head -1 "$work/display")
[ "$display" != ":" ] || { cat "$work/xvfb.log"; fail "Xvfb gave no display"; exit 1; }
home=$work/home
mkdir -p "$home/.local/share" "$home/.local/state" "$home/.cache" "$home/.config"
command=$(entry Exec)
env -i PATH="$root/usr/bin:/usr/bin:/bin" HOME="$home" DISPLAY="$display" GSETTINGS_BACKEND=memory \
  XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" XDG_CACHE_HOME="$home/.cache" \
  XDG_CONFIG_HOME="$home/.config" XDG_DATA_DIRS="$root/usr/share:/usr/share" \
  $command >"$work/app.log" 2>&1 &
app_pid=$!
window=
for _ in $(seq 600); do
  window=$(DISPLAY=$display xdotool search --onlyvisible --class "^$id\$" 2>/dev/null | head -1) && [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$window" ]; then
  cat "$work/app.log"
  fail "no window of class $id appeared"
else
  xprop=$(DISPLAY=$display xprop -id "$window" WM_CLASS _NET_WM_PID _NET_WM_NAME)
  echo "$xprop"
  expect_equal "WM_CLASS" "WM_CLASS(STRING) = \"$id\", \"$id\"" "$(grep ^WM_CLASS <<<"$xprop")"
  expect_equal "window's process" "_NET_WM_PID(CARDINAL) = $app_pid" "$(grep ^_NET_WM_PID <<<"$xprop")"
  expect_equal "window title" "_NET_WM_NAME(UTF8_STRING) = \"$product\"" "$(grep ^_NET_WM_NAME <<<"$xprop")"
  # The window shows the very pixels of the menu's 32-pixel icon.
  DISPLAY=$display xprop -id "$window" -notype 32c _NET_WM_ICON >"$work/window-icon"
  python3 - "$work/window-icon" "$root/usr/share/icons/hicolor/32x32/apps/$id.png" <<'EOF' || fail "the window icon differs from the menu icon"
import re, struct, sys, zlib

def rgba_pixels(path):
    data = open(path, "rb").read()
    chunks, at = {}, 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks.setdefault(kind, b"")
        chunks[kind] += data[at + 8:at + 8 + length]
        at += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    assert (depth, colour, interlace) == (8, 6, 0), "expected 8-bit RGBA without interlacing"
    raw, stride, rows, previous = zlib.decompress(chunks[b"IDAT"]), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up, corner = previous[x], previous[x - 4] if x >= 4 else 0
            if kind == 1: line[x] = (line[x] + left) & 255
            elif kind == 2: line[x] = (line[x] + up) & 255
            elif kind == 3: line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, b"".join(rows)

values = [int(v) for v in re.findall(r"\d+", open(sys.argv[1]).read().split("=", 1)[1])]
width, height, pixels = rgba_pixels(sys.argv[2])
assert values[:2] == [width, height], f"window icon is {values[:2]}, the menu's {width} x {height}"
window = values[2:2 + width * height]
menu = [(a << 24) | (r << 16) | (g << 8) | b for r, g, b, a in struct.iter_unpack("4B", pixels)]
differing = sum(1 for w, m in zip(window, menu) if w != m)
assert len(window) == len(menu) and differing == 0, f"{differing} of {len(menu)} pixels differ"
print(f"window icon: the {width} x {height} pixels of the installed menu icon")
EOF
fi
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=
# A window that is not the main one is most likely the message box of a start that failed: its reason is
# in the program's own output.
if [ "$failures" -gt 0 ]; then
  echo "== the program's output"
  cat "$work/app.log"
fi

echo "== remove"
[ -d "$home/.local/share/$id" ] || fail "the program made no data folder"
[ -f "$home/.local/state/$id/$product.log" ] || fail "the program wrote no log"
find "$home/.local/share/$id" "$home/.local/state/$id" -type f | sort >"$work/user-before"
dpkg_root -r "$package" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg could not remove the package"; }
left=$(cd "$root" && find . -path ./var/lib/dpkg -prune -o ! -type d -print)
expect_equal "files left after removal" "" "$left"
find "$home/.local/share/$id" "$home/.local/state/$id" -type f 2>/dev/null | sort >"$work/user-after"
diff -u "$work/user-before" "$work/user-after" || fail "removing the package touched the user's data or log"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package checks passed"
