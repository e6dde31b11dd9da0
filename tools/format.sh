#!/usr/bin/env bash
# Formats the C++ sources by the repository's .clang-format (the `format`
# target of the build runs this), or with --check only reports the files that
# differ from it and fails (./test runs that).
#
# Only the *.cpp and *.h files that git tracks are touched: build folders,
# generated files and anything not yet added are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case "${1:-}" in
--check) check=1 ;;
"") ;;
*)
  echo "usage: tools/format.sh [--check]" >&2
  exit 2
  ;;
esac

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
  echo "clang-format not found (Debian package clang-format; tools/prepare.sh test installs it)" >&2
  exit 1
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "not a git checkout: no list of the tracked sources to format" >&2
  exit 1
fi

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
if ((${#files[@]} == 0)); then
  echo "no tracked *.cpp or *.h file" >&2
  exit 1
fi

if ((check)); then
  # One run over all files; each place that differs is reported as
  # "<file>:<line>:<column>: error: ...", and the files are what a reader needs.
  report=$(printf '%s\0' "${files[@]}" | xargs -0 "$clang_format" --dry-run --Werror 2>&1) && status=0 || status=$?
  if ((status != 0)); then
    mapfile -t unformatted < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*clang-format.*/\1/p' <<<"$report" | sort -u)
    if ((${#unformatted[@]} == 0)); then
      echo "$report" # clang-format failed for another reason: show it whole
    else
      printf '  not formatted: %s\n' "${unformatted[@]}"
    fi
    echo "format check: FAILED (tools/format.sh, or cmake --build build --target format, formats the tree)"
    exit 1
  fi
  echo "format check: ${#files[@]} files follow .clang-format"
else
  printf '%s\0' "${files[@]}" | xargs -0 "$clang_format" -i
fi
