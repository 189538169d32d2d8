#!/usr/bin/env bash
# Builds the release files into dist/:
#   vevara-rivarrtion-vst_V_ARCH.deb   the classic plug-in, /usr/lib/vst
#   vevara-rivarrtion-lv2_V_ARCH.deb   the LV2 bundle, /usr/lib/lv2
#   fxhost_V_ARCH.deb                  fxhost, its analysis module, manual, completion
#   VevaraRivarrtion-V-windows.zip     the 64- and 32-bit DLLs, README.txt, CHANGELOG.txt
# V is the CMake project's version. Installs its own tools first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh base package
jobs=$(nproc)
work=build-package
rm -rf dist "$work"
mkdir -p dist "$work/src"

# dpkg-buildpackage cleans the tree it builds and writes beside it, so it
# builds a copy of the working tree (uncommitted changes included).
git ls-files -z --cached --others --exclude-standard |
  tar --null --files-from=- --ignore-failed-read -cf - | tar -C "$work/src" -xf -
(cd "$work/src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -b -us -uc)
cp "$work"/*.deb dist/

# The DLLs are built in the windows test stage's folders with its options,
# so the zip holds the DLLs that stage tested and neither rebuilds them.
for width in 64:x86_64:x64 32:i686:x86; do
  IFS=: read -r bits triplet name <<<"$width"
  cmake -S . -B "build-win$bits" -DVEVARA_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-w64-$triplet.cmake" \
    -DVEVARA_BUILD_HOST=OFF -DVEVARA_BUILD_BENCH=OFF >/dev/null
  cmake --build "build-win$bits" --target vevara_plugin -j"$jobs"
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win64/CMakeCache.txt)
zipdir=VevaraRivarrtion-$version-windows
mkdir -p "$work/$zipdir/64-bit" "$work/$zipdir/32-bit"
# Stripped of the symbols and debug sections the C runtime's static parts
# bring along (two thirds of the file); the code stays as tested.
x86_64-w64-mingw32-strip -o "$work/$zipdir/64-bit/VevaraRivarrtion-x64.dll" build-win64/VevaraRivarrtion.dll
i686-w64-mingw32-strip -o "$work/$zipdir/32-bit/VevaraRivarrtion-x86.dll" build-win32/VevaraRivarrtion.dll
# Windows line ends, so every editor there shows the lines.
sed "s/@VERSION@/$version/; s/\$/\r/" release/windows-README.txt >"$work/$zipdir/README.txt"
sed 's/$/\r/' CHANGELOG.md >"$work/$zipdir/CHANGELOG.txt"
(cd "$work" && zip -qrX "../dist/$zipdir.zip" "$zipdir")

ls -l dist
