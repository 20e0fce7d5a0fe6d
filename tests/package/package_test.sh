#!/usr/bin/env bash
# Builds the Debian package from a build tree, unpacks it into a throwaway root and checks it as a
# distribution would: files in their places, the launcher finds its library, the desktop entry and
# the AppStream metadata validate, the URL scheme resolves to the application, and it launches.
#   package_test.sh BUILD_DIR APP_ID SCHEME
set -euo pipefail
build="$1"; app_id="$2"; scheme="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1) \
  || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb="$(ls "$work"/out/*.deb)"
echo "package: $(basename "$deb") ($(du -h "$deb" | cut -f1))"

# Dependencies are computed from the binaries, plus what is loaded without being linked.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for need in libqt6core6 libqt6widgets6 libqt6webenginecore6 libqt6websockets6 libpq5 qt6-qpa-plugins; do
  grep -q "$need" <<<"$depends" || fail "Depends lacks $need"
done

# Debian's own checks of a package: no error and no warning.
if command -v lintian >/dev/null; then
  status=0
  report="$(lintian --tag-display-limit 0 --fail-on error,warning "$deb" 2>&1)" || status=$?
  report="$(grep -v 'running with root privileges' <<<"$report" || true)"
  [ "$status" -eq 0 ] && [ -z "$report" ] || { echo "$report" >&2; fail "lintian has findings"; }
  echo "lintian: no findings"
else
  fail "lintian is not installed (scripts/setup.sh installs it)"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/quenlonetwork "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
         usr/share/doc/quenlonetwork/copyright usr/share/doc/quenlonetwork/changelog.gz usr/share/man/man1/quenlonetwork.1.gz \
         usr/lib/systemd/user/quenlonetwork-headless.service "usr/lib/systemd/user/quenlonetwork-headless@.service" \
         "usr/share/icons/hicolor/scalable/apps/$app_id.svg"; do
  [ -f "$root/$f" ] || fail "missing /$f"
done
for size in 16 24 32 48 64 128 256 512; do
  [ -f "$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png" ] || fail "missing the ${size}px icon"
done
lib="$(find "$root/usr/lib" -name 'libApp.so.*' -type f | head -1)"
[ -n "$lib" ] || fail "the App library is not installed"
case "$lib" in */quenlonetwork/*) ;; *) fail "the App library is not in a private directory: $lib" ;; esac
# The web engine's library, loaded at the first web view, sits beside it and finds what it links.
engine="$(dirname "$lib")/libAppWebEngine.so"
[ -f "$engine" ] || fail "the web engine library is not installed beside the App library"
missing="$(env LD_LIBRARY_PATH="$(dirname "$lib")" ldd "$engine" | grep 'not found' || true)"
[ -z "$missing" ] || fail "the web engine library lacks: $missing"
if find "$root" -name 'localnet' -o -name '*_tests' -o -name 'bench_*' | grep -q .; then fail "development programs are packaged"; fi

# The launcher finds its library through its own RPATH, wherever the tree is unpacked.
runpath="$(readelf -d "$root/usr/bin/quenlonetwork" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')"
echo "RUNPATH: $runpath"
[[ "$runpath" == \$ORIGIN/* ]] || fail "RUNPATH is not relative to the launcher"
resolved="$(env -u LD_LIBRARY_PATH ldd "$root/usr/bin/quenlonetwork" | awk '/libApp/ {print $3}')"
[ "$resolved" -ef "$lib" ] || fail "the launcher resolves libApp to '$resolved', not to the packaged $lib"

desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
grep -q "^MimeType=x-scheme-handler/$scheme;" "$root/usr/share/applications/$app_id.desktop" || fail "no scheme handler"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
else
  echo "appstreamcli not installed: metadata not validated"
fi

# The scheme resolves to the application once the entry is in a data directory.
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_DATA_DIRS="$root/usr/share"
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
update-desktop-database "$root/usr/share/applications"
handler="$(xdg-mime query default "x-scheme-handler/$scheme")"
[ "$handler" = "$app_id.desktop" ] || fail "x-scheme-handler/$scheme opens '$handler'"

# It says its version without a display.
version="$(dpkg-deb -f "$deb" Version)"
said="$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/quenlonetwork" --version)" || fail "--version ended with an error"
[[ "$said" == "quenlonetwork ${version%%-*} (Qt "* ]] || fail "--version says '$said', not version ${version%%-*}"
echo "--version: $said"

# It launches from the unpacked tree and shows its window.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen
mkdir -p -m 700 "$HOME" "$XDG_RUNTIME_DIR"
timeout 60 "$root/usr/bin/quenlonetwork" --report-shown >"$work/run.log" 2>&1 &
pid=$!
for _ in $(seq 1 300); do
  grep -q window-shown-epoch-ms "$work/run.log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
grep -q window-shown-epoch-ms "$work/run.log" || { tail -20 "$work/run.log" >&2; fail "the packaged launcher did not show its window"; }
echo "package checks passed"
