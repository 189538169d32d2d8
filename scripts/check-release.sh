#!/usr/bin/env bash
# Checks the release files in dist/ (made by scripts/package.sh) as a user
# meets them: lintian, apt-get install, the hosts finding the plug-ins with
# no environment set, the installed files against the build's, a purge
# that leaves nothing behind, and the Windows zip. Installs and purges the
# packages on this machine: run it as root or with sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
apt_get() { DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=300 -y -qq "$@"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-release: $*" >&2; exit 1; }
debs=(dist/*.deb)
packages=()
for deb in "${debs[@]}"; do packages+=("$(dpkg-deb -f "$deb" Package)"); done
version=$(dpkg-deb -f "${debs[0]}" Version)

# Each installed plug-in as fxhost's users name it, and the build tree's
# plug-in that must render the same samples. The classic plug-in shows no
# name of its own, so its file's stem names it, which the LV2 bundle's
# folder shares: --format picks one.
#   kind|path fxhost list shows|name given to fxhost render|build's plug-in
plugins=(
  "classic|/usr/lib/vst/VevaraRivarrtion.so|VevaraRivarrtion|build/VevaraRivarrtion.so"
  "lv2|/usr/lib/lv2/VevaraRivarrtion.lv2|Vevara Rivarrtion|build/lib/lv2/VevaraRivarrtion.lv2"
)

# A user's shell: no VST_PATH, LV2_PATH or build folder, an empty home.
mkdir -p "$work/home"
as_user() { env -i PATH=/usr/bin:/bin HOME="$work/home" "$@"; }

echo "--- lintian"
lintian --fail-on error,warning --display-info build-package/*.changes

echo "--- dependencies"
for deb in "${debs[@]}"; do
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "$(dpkg-deb -f "$deb" Package): $depends"
  case $deb in
    dist/vevara-rivarrtion-*)
      # The plug-ins carry their C++ runtime inside.
      extra=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -vx 'libc6' || true)
      [ -z "$extra" ] || fail "$deb depends on more than the C library: $extra" ;;
  esac
done

echo "--- install"
apt_get purge "${packages[@]}" >/dev/null 2>&1 || true
# The build's plug-ins render the references in the build folder's own
# settings (the main stage's), to show the packaged flags change no bit;
# before the install, so that no other bundle shares the LV2 plug-in's URI.
[ -f build/fxhost ] && [ -f build/VevaraRivarrtion.so ] && [ -f build/lib/lv2/VevaraRivarrtion.lv2/manifest.ttl ] || {
  cmake -S . -B build -DVEVARA_WERROR=ON -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    cmake --build build --target fxhost vevara_plugin vevara_lv2 vevara_lv2_turtle -j"$(nproc)"
}
for entry in "${plugins[@]}"; do
  IFS='|' read -r kind _ _ built <<<"$entry"
  as_user build/fxhost render -q "$PWD/$built" "$work/reference-$kind.wav"
done
# What the packages hold that the system already has (shared folders).
for deb in "${debs[@]}"; do dpkg-deb -c "$deb"; done | awk '{print substr($6, 2)}' |
  sed 's|/$||; s|^$|/|' | sort -u >"$work/paths"
while read -r p; do [ -e "$p" ] && echo "$p"; done <"$work/paths" >"$work/before"
apt_get install "${debs[@]/#/./}" >/dev/null

echo "--- installed files against the packages and the build"
# The packages hold what debhelper made of the build's install tree
# (build-package/src/debian/tmp): the same files, binaries stripped.
strip_copy() { strip --strip-all --remove-section=.comment --remove-section=.note -o "$2" "$1"; }
for deb in "${debs[@]}"; do
  rm -rf "$work/x" && dpkg-deb -x "$deb" "$work/x"
  while read -r f; do
    cmp "$work/x/$f" "/$f" || fail "/$f differs from its package $deb"
    built=build-package/src/debian/tmp/$f
    [ -e "$built" ] || built=build-package/src/debian/tmp/${f%.gz}
    [ -e "$built" ] || continue  # made by debhelper: copyright, changelog
    if cmp -s -n4 "/$f" <(printf '\177ELF'); then
      strip_copy "/$f" "$work/a" && strip_copy "$built" "$work/b"
      cmp "$work/a" "$work/b" || fail "/$f differs from the build's $built"
    elif [[ $f == *.gz ]]; then
      zcat "/$f" | cmp - "$built" || fail "/$f differs from the build's $built"
    else
      cmp "/$f" "$built" || fail "/$f differs from the build's $built"
    fi
    echo "  /$f"
  done < <(cd "$work/x" && find . -type f | sed 's|^\./||')
done

echo "--- hosts find the plug-ins"
as_user lv2ls | grep -qx 'urn:vevara:rivarrtion' || fail "lv2ls does not list urn:vevara:rivarrtion"
as_user lv2info urn:vevara:rivarrtion | grep -q '/usr/lib/lv2/VevaraRivarrtion.lv2/' ||
  fail "lilv does not take the bundle from /usr/lib/lv2"
as_user fxhost list --json >"$work/list"
for entry in "${plugins[@]}"; do
  IFS='|' read -r kind path name _ <<<"$entry"
  grep -qF "{\"format\": \"$kind\", \"path\": \"$path\"" "$work/list" ||
    fail "fxhost list does not find the $kind plug-in $path"
  (cd "$work" && as_user fxhost render -q "$name" --format "$kind" "$kind.wav") ||
    fail "fxhost render \"$name\" --format $kind failed"
  cmp "$work/$kind.wav" "$work/reference-$kind.wav" ||
    fail "the installed $kind plug-in renders other samples than the build's"
  echo "  $kind: listed as $path, renders the demo as \"$name\" --format $kind, as the build does"
done
[ "$(as_user fxhost --version)" = "fxhost $version" ] || fail "fxhost --version is not $version"

echo "--- manual and completion"
as_user man -w fxhost
as_user bash -c 'source /usr/share/bash-completion/bash_completion
  COMP_WORDS=(fxhost ren); COMP_CWORD=1; COMP_LINE="fxhost ren"; COMP_POINT=10
  _completion_loader fxhost; _fxhost fxhost ren fxhost; [ "${COMPREPLY[*]}" = render ] || exit 1
  COMP_WORDS=(fxhost info Vev); COMP_CWORD=2; COMP_LINE="fxhost info Vev"; COMP_POINT=15
  _fxhost fxhost Vev info; [[ " ${COMPREPLY[*]} " == *" VevaraRivarrtion.so "* ]] || exit 1
  COMP_WORDS=(fxhost render "Vevara\\ R"); COMP_CWORD=2; COMP_LINE="fxhost render Vevara\\ R"; COMP_POINT=23
  _fxhost fxhost "Vevara\\ R" render; [ "${COMPREPLY[*]}" = "Vevara Rivarrtion" ]' ||
  fail "bash completion of fxhost's commands, file names or plug-in names (from the scan fxhost list left)"

echo "--- purge"
apt_get purge "${packages[@]}" >/dev/null
while read -r p; do [ -e "$p" ] && echo "$p"; done <"$work/paths" >"$work/after"
diff "$work/before" "$work/after" || fail "the purge left these behind"

echo "--- Windows zip"
zips=(dist/VevaraRivarrtion-"$version"-windows.zip)
[ -f "${zips[0]}" ] || fail "no ${zips[0]}"
unzip -q "${zips[0]}" -d "$work/zip"
dir=$work/zip/VevaraRivarrtion-$version-windows
for dll in 64-bit/VevaraRivarrtion-x64.dll:pei-x86-64 32-bit/VevaraRivarrtion-x86.dll:pei-i386; do
  file=$dir/${dll%:*}
  objdump -f "$file" | grep -q "file format ${dll#*:}" || fail "${dll%:*} is not ${dll#*:}"
  cmake -DMODULE="$file" -DOBJDUMP=objdump -DSYMBOL=main -P cmake/CheckExports.cmake
done
for txt in README.txt CHANGELOG.txt; do [ -s "$dir/$txt" ] || fail "the zip has no $txt"; done
echo "release files checked: ${debs[*]} ${zips[*]}"
