#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when one is missing.
#   scripts/install-deps.sh           what the native builds and the demo need
#   scripts/install-deps.sh arm64     the arm64 cross build and qemu
#   scripts/install-deps.sh windows   mingw-w64 and wine (64- and 32-bit)
#   scripts/install-deps.sh package   what scripts/package.sh and the package
#                                     stage need beyond the base build
set -euo pipefail
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo

base=(
  cmake g++ make pkg-config libgtest-dev googletest libbenchmark-dev
  g++-multilib
  clang libclang-rt-14-dev clang-format clang-tidy
  libsndfile1-dev libcli11-dev libcairo2-dev libfftw3-dev
  lv2-dev sordi liblilv-dev lilv-utils ladspa-sdk
  zam-plugins dpf-plugins-vst cmt swh-plugins swh-lv2 x42-plugins sox hyperfine binutils
)
# clang targets arm64 with these: g++-aarch64-linux-gnu conflicts with
# g++-multilib.
arm64=(
  clang googletest libstdc++-12-dev-arm64-cross libgcc-12-dev-arm64-cross libc6-dev-arm64-cross
  binutils-aarch64-linux-gnu qemu-user
)
# The -posix compilers have std::thread; wine32 runs the 32-bit DLL.
windows=(
  googletest g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  wine wine64 wine32:i386
)
# debhelper builds the packages, lintian checks them; lilv-utils (lv2ls),
# man-db and bash-completion check the installed packages; the Windows zip
# needs only the compilers.
package=(
  debhelper dpkg-dev fakeroot lintian zip unzip lilv-utils man-db bash-completion
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
)

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(base)
packages=()
for g in "${groups[@]}"; do
  case $g in
    base) packages+=("${base[@]}") ;;
    arm64) packages+=("${arm64[@]}") ;;
    windows) packages+=("${windows[@]}") ;;
    package) packages+=("${package[@]}") ;;
    *) echo "install-deps.sh: unknown group: $g" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  for p in "${missing[@]}"; do
    if [[ $p == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
      $SUDO dpkg --add-architecture i386
    fi
  done
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
