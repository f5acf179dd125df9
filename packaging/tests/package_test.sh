#!/usr/bin/env bash
# The install step and the Debian package, as a user gets them: the package built by CPack
# from the install rules, its file list, its control data and lintian (no error); the package
# unpacked into a temporary root, hardening-check on every ELF file, its links, the desktop
# entry and the AppStream file validated, and the console started from there on the simulated
# units until it has drawn the unit's state.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/qc-package-XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Every path a user relies on, relative to the prefix.
expected=(
  bin/quillet-console bin/quillet-console-agent bin/quillet-updater bin/qcsim
  lib/quillet-console/quillet-console lib/quillet-console/quillet-console-agent
  lib/quillet-console/quillet-updater lib/quillet-console/libtusbaudio_sim.so
  lib/quillet-console/libtusbaudio_usb.so lib/quillet-console/quillet-update.so lib/udev/rules.d/70-tarvel-usb.rules
  lib/quillet-console/resources/log.conf lib/quillet-console/resources/gui_base.xml
  lib/quillet-console/resources/param_base.xml lib/quillet-console/resources/devices/QL4/gui.xml
  lib/quillet-console/resources/devices/QL1/param.xml lib/quillet-console/resources/fonts/Tarvel.ttf
  lib/quillet-console/resources/shaders
  share/applications/com.tarvel.QuilletConsole.desktop
  share/metainfo/com.tarvel.quilletconsole.metainfo.xml
  share/icons/hicolor/scalable/apps/com.tarvel.QuilletConsole.svg
  share/icons/hicolor/48x48/apps/com.tarvel.QuilletConsole.png
  share/icons/hicolor/256x256/apps/com.tarvel.QuilletConsole.png
  share/man/man1/quillet-console.1.gz share/man/man1/quillet-console-agent.1.gz
  share/man/man1/quillet-updater.1.gz share/man/man1/qcsim.1.gz share/doc/quillet-console/copyright
)

# 1. The package, which CPack makes by running the install rules (cmake --install) into a
# staging root.
cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb="$(ls "$work"/package/*.deb 2>/dev/null | head -n 1)"
if [ -z "$deb" ]; then
  fail "no package built"
else
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./usr/||' >"$work/contents.txt"
  for path in "${expected[@]}"; do
    grep -qx "$path/\?" "$work/contents.txt" || fail "not in the package: $path"
  done
  [ "$(dpkg-deb -f "$deb" Package)" = quillet-console ] || fail "package name"
  depends="$(dpkg-deb -f "$deb" Depends)"
  # libXext and the other X extensions are opened by JUCE at run time; the fonts are linked.
  for dependency in libusb-1.0-0 libc6 libstdc++6 libx11-6 libxext6 libxrandr2 libharfbuzz0b libfribidi0 \
    fonts-inter fonts-font-awesome; do
    [[ "$depends" == *"$dependency"* ]] || fail "the package does not depend on $dependency: $depends"
  done
  # The programs link the framework's core alone: nothing of what only its rest uses.
  for dependency in libsqlite3 libhunspell libfftw3; do
    [[ "$depends" != *"$dependency"* ]] || fail "the package depends on $dependency: $depends"
  done
  # Nothing only the gallery reads, no resource folder nested in itself, no copied font.
  for path in lib/quillet-console/resources/resources lib/quillet-console/resources/gallery \
    lib/quillet-console/resources/images/gallery lib/quillet-console/resources/dictionary; do
    ! grep -q "^$path/" "$work/contents.txt" || fail "in the package: $path"
  done
  if command -v lintian >/dev/null 2>&1; then
    lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian reports an error"; }
    # Hardened programs, fonts from their packages, and no warning at all.
    lintian -I "$deb" >"$work/lintian-info.log" 2>&1 || true
    # Fortified calls come with an optimised build; a sanitizer or Debug build checks more instead.
    fortify=hardening-no-fortify-functions
    if grep -qE '^(QC_SANITIZE:STRING=.+|CMAKE_BUILD_TYPE:STRING=Debug)$' "$build/CMakeCache.txt"; then fortify=; fi
    for tag in hardening-no-bindnow $fortify duplicate-font-file opentype-font-wrong-filename \
      truetype-font-prohibits-installable-embedding spelling-error-in-binary unused-override mismatched-override; do
      ! grep -q " $tag " "$work/lintian-info.log" || { grep " $tag " "$work/lintian-info.log"; fail "lintian: $tag"; }
    done
    ! grep -q "^W: " "$work/lintian-info.log" || { grep "^W: " "$work/lintian-info.log"; fail "lintian warns"; }
  else
    echo "lintian is not installed (scripts/setup installs it): not checked"
  fi

  # 2. The package unpacked: the links on the PATH, the desktop entry and the AppStream metainfo.
  dpkg-deb -x "$deb" "$work/root"
  # No folder ships empty (one whose files are all left out, as the gallery's images are).
  empty="$(find "$work/root" -mindepth 1 -type d -empty)"
  [ -z "$empty" ] || fail "empty folders in the package: ${empty//$work\/root\//}"
  # Each text lintian is told to accept is one word in one program, so that a new misspelling
  # shows: no override of a whole tag.
  overrides="$work/root/usr/share/lintian/overrides/quillet-console"
  word='("[^"*]+"|[^"*[:space:]]+)'
  narrow="^quillet-console: spelling-error-in-binary $word $word \\[usr/lib/quillet-console/[^]*]+\\]\$"
  # And the update module's calls, none of which the compiler leaves to a checking one (below).
  module_fortify='^quillet-console: hardening-no-fortify-functions \[usr/lib/quillet-console/quillet-update\.so\]$'
  if grep -vE '^[[:space:]]*(#|$)' "$overrides" | grep -vE "$module_fortify" | grep -vqE "$narrow"; then
    grep -vE '^[[:space:]]*(#|$)' "$overrides" | grep -vE "$module_fortify" | grep -vE "$narrow"
    fail "a lintian override that is not one word in one program"
  fi
  # Every ELF file of the package hardened as Debian checks it: PIE, stack protector, fortified
  # calls, read-only relocations, immediate binding, stack-clash protection (where a function
  # has a frame large enough to be probed) and the x86 control-flow protection.
  if command -v hardening-check >/dev/null 2>&1; then
    elves=0
    while IFS= read -r -d '' file; do
      [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
      elves=$((elves + 1))
      # A sanitizer or Debug build has no fortified calls; the fuzz and sanitizer builds are
      # not marked for the control-flow protection (their runtimes are not built for it).
      skip=()
      if grep -qE '^(QC_SANITIZE:STRING=.+|CMAKE_BUILD_TYPE:STRING=Debug)$' "$build/CMakeCache.txt"; then
        skip=(--nofortify --nocfprotection)
      elif [ "${file##*/}" = quillet-update.so ]; then
        # The update module has no call that the compiler leaves to a checking one: it is
        # enough that every one of its sources was compiled with the checks.
        skip=(--nofortify)
        if grep -E '"command": .*(quillet_update_module|updatemanager_objects)\.dir/' "$build/compile_commands.json" |
          grep -vq -- '-D_FORTIFY_SOURCE='; then
          fail "a source of the update module was compiled without _FORTIFY_SOURCE"
        fi
      fi
      hardening-check "${skip[@]}" "$file" >"$work/hardening.log" 2>&1 ||
        { cat "$work/hardening.log"; fail "hardening-check: ${file#"$work/root/"}"; }
    done < <(find "$work/root" -type f -print0)
    [ "$elves" -ge 6 ] || fail "hardening-check saw $elves ELF files, not the six programs and libraries"
  else
    echo "hardening-check is not installed (scripts/setup installs devscripts): not checked"
  fi
  for program in quillet-console quillet-console-agent quillet-updater; do
    [ "$(readlink "$work/root/usr/bin/$program")" = "../lib/quillet-console/$program" ] ||
      fail "usr/bin/$program is not a relative link to the program"
  done
  for font in Inter-Regular.ttf Inter-SemiBold.ttf fontawesome-webfont.ttf; do
    target="$(readlink "$work/root/usr/lib/quillet-console/resources/fonts/$font" || true)"
    [[ "$target" == ../../../../share/fonts/* ]] || fail "resources/fonts/$font is no relative link into a font package: $target"
  done
  grep -qx "StartupWMClass=Quillet Console" "$work/root/usr/share/applications/com.tarvel.QuilletConsole.desktop" ||
    fail "the desktop entry names no StartupWMClass"
  if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$work/root/usr/share/applications/com.tarvel.QuilletConsole.desktop" ||
      fail "desktop-file-validate"
  fi
  if command -v appstreamcli >/dev/null 2>&1; then
    # Pedantic too: a finding of any level (an id in upper case) fails.
    appstreamcli validate --no-net --pedantic "$work/root/usr/share/metainfo/com.tarvel.quilletconsole.metainfo.xml" \
      >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log"; fail "appstreamcli validate"; }
    if grep -q '^[EWIP]: ' "$work/appstream.log"; then
      cat "$work/appstream.log"
      fail "appstreamcli validate --pedantic"
    fi
  fi

  # 3. The unpacked console on the simulated units: no variable points it at the build, its
  # resources and driver come from beside the program.
  home="$work/home"
  mkdir -p "$home/config" "$home/data" "$home/state" "$home/run"
  chmod 700 "$home/run"
  picture="$work/console.png"
  status=0
  env -u QC_TUSBAUDIO_LIBRARY -u QC_SIM_DAEMON -u QC_RESOURCE_DIR HOME="$home" \
    XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" \
    XDG_RUNTIME_DIR="$home/run" timeout 300 xvfb-run -a -s "-screen 0 1600x1200x24 +extension GLX" \
    "$work/root/usr/bin/quillet-console" --screenshot "$picture" >"$work/console.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] || [ ! -s "$picture" ]; then
    cat "$work/console.log"
    fail "the unpacked console did not draw the unit (exit $status)"
  elif [ "$(stat -c %s "$picture")" -lt 10000 ]; then
    fail "the unpacked console drew an empty window"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "the install step and the package hold what a user needs"
