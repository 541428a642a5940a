#!/usr/bin/env bash
# format_check.sh SOURCE_DIR: clang-format finds nothing to change in any C or
# C++ file of the tree: in a git checkout the files git knows or would add
# (tracked, or new and not ignored), elsewhere every such file outside the
# build directories. Fix what it names with `clang-format -i FILE`.
set -euo pipefail
cd "$1"
patterns=('*.c' '*.cpp' '*.h')
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Deleted but not yet staged as such: nothing to check.
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- "${patterns[@]}" |
    while read -r file; do [ ! -e "$file" ] || echo "$file"; done)
else
  mapfile -t files < <(find . -type d \( -name 'build*' -o -name node_modules \) -prune -o -type f \
    \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print | sort)
fi
[ ${#files[@]} -gt 0 ] || { echo "FAIL: no C or C++ files in $PWD" >&2; exit 1; }
clang-format --dry-run --Werror "${files[@]}"
echo "PASS: ${#files[@]} files as .clang-format lays them out"
