#!/usr/bin/env bash
# Installs the Debian packages that one of the commands needs and that are
# missing (nothing when all are there):
#
#   tools/prepare.sh run       building and running the program (./run)
#   tools/prepare.sh test      that, and what the tests use (./test)
#   tools/prepare.sh package   that, and what makes the Debian package (./package)
#
# A newcomer who only wants to try the program downloads no compiler for
# fuzzing, no benchmark library and no validator.
set -euo pipefail

# libqpdf-dev is for the build step that writes the guide (its bookmarks and
# contents links); the program itself does not link it.
run_packages=(g++ cmake ninja-build pkgconf qt6-base-dev qt6-svg-dev qt6-translations-l10n
              libsodium-dev libqpdf-dev fonts-liberation2 fonts-dejavu-core)
# PDF tools for the printed pages and the guide, the benchmark library,
# clang for fuzzing, the formatter the sources follow, the validators of the
# desktop entry and the AppStream metadata, and what builds and checks the
# package.
# fonts-opensymbol, fonts-urw-base35 and fonts-dejavu-extra are the fallback
# fonts an office suite brings to most desktops: the layout tests must hold
# with them too.
test_packages=(fonts-opensymbol fonts-urw-base35 fonts-dejavu-extra poppler-utils qpdf libbenchmark-dev clang-14 libclang-rt-14-dev clang-format git
               desktop-file-utils appstream dpkg-dev file lintian)
# dpkg-shlibdeps computes the package's dependencies; it asks file(1) which
# files are programs.
package_packages=(dpkg-dev file)

case "${1:-}" in
run) wanted=("${run_packages[@]}") ;;
test) wanted=("${run_packages[@]}" "${test_packages[@]}") ;;
package) wanted=("${run_packages[@]}" "${package_packages[@]}") ;;
*)
  echo "uso: tools/prepare.sh run|test|package" >&2
  exit 2
  ;;
esac

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installazione dei pacchetti mancanti: ${missing[*]}"
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
