#!/usr/bin/env bash
# package_test.sh BUILD_DIR SOURCE_DIR X11_TOOL VERSION FILE_LIST, run inside
# with_xvfb.sh on a 1920 x 1080 screen: builds the Debian package with CPack,
# checks its control fields, file list and lintian's verdict, then runs the
# packaged tuk, unpacked into a temporary root, from /.
set -euo pipefail
build=$1
source_dir=$2
x11_tool=$3
version=$4
file_list=$5
scratch=$(mktemp -d)
source "$source_dir/tests/window/tuk_test_lib.sh"
unset TUK_DATA

source "$source_dir/tests/install/package_checks.sh"
package_build_and_check "$build" "$version" "$file_list" "$(dpkg --print-architecture)"

holds_no_path "$scratch/root/usr/games/tuk" "$source_dir" "$build"

# The packaged tuk finds the packaged data from /usr/games.
cd /
start_tuk "$scratch/root/usr/games/tuk" --windowed
wait_for "704,348 512x384" geometry
wait_for mixed colour 969 476 247 256
[ -z "$(own_error_lines)" ] || fail "unexpected: $(own_error_lines)"
quit_with_escape
echo PASS
