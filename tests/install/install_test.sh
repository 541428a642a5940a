#!/usr/bin/env bash
# install_test.sh BUILD_DIR SOURCE_DIR X11_TOOL VERSION FILE_LIST DATA_SET, run inside
# with_xvfb.sh on a 1920 x 1080 screen: installs the build into a temporary
# prefix and checks what landed there, then runs the installed tuk from /.
set -euo pipefail
build=$1
source_dir=$2
x11_tool=$3
version=$4
file_list=$5
data_set=$6
scratch=$(mktemp -d)
source "$source_dir/tests/window/tuk_test_lib.sh"
unset TUK_DATA
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# Every file in its standard place, and nothing else.
diff <(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) "$file_list" || fail "installed files differ"
for file in "$prefix"/share/tuk/*; do
  cmp -s "$file" "$data_set/$(basename "$file")" || fail "$file differs from the generated one"
done
# No path of this machine in the binary. Its debug information (a Release
# build has none) names the sources by nature and is left out.
objcopy --strip-debug "$prefix/bin/tuk" "$scratch/tuk.code"
holds_no_path "$scratch/tuk.code" "$source_dir" "$build" "$data_set"
desktop-file-validate "$prefix/share/applications/tuk.desktop" || fail "desktop entry"
# The MIT licence (Debian's name for it: Expat), word for word as in LICENSE.
copyright=$prefix/share/doc/tuk/copyright
[ "$(sed -n 's/^License: //p' "$copyright" | sort -u)" = Expat ] || fail "the copyright file names another licence"
words() { sed 's/^ //; s/^\.$//' | tr -s ' \n' '  '; }
[ "$(sed -n '/^License: Expat$/,$p' "$copyright" | sed -n '/^ Permission/,$p' | words)" = \
  "$(sed -n '/^Permission/,$p' "$source_dir/LICENSE" | words)" ] || fail "the copyright file's licence is not LICENSE's"
grep -q '<project_license>MIT</project_license>' "$prefix"/share/metainfo/*.metainfo.xml || fail "AppStream licence"
appstreamcli validate --no-net "$prefix"/share/metainfo/*.metainfo.xml >/dev/null || fail "AppStream metadata"
for size in 256 48; do
  [ "$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x$size/apps/tuk.png")" = "${size}x$size" ] ||
    fail "the $size icon has the wrong size"
done

# The man page renders without warnings; it and the README name every option --help lists.
man_text=$scratch/tuk.6.txt
warnings=$(LC_ALL=C MANWIDTH=200 man --warnings -l "$prefix/share/man/man6/tuk.6.gz" 2>&1 >"$man_text")
[ -z "$warnings" ] || fail "man page: $warnings"
options=$(cd / && "$prefix/bin/tuk" --help | grep -o -- '--[a-z-]*' | sort -u)
[ "$(echo "$options" | wc -l)" -ge 8 ] || fail "--help lists too few options: $options"
for option in $options; do
  grep -q -- "$option" "$man_text" || fail "the man page does not name $option"
  grep -q -- "\`$option" "$source_dir/README.md" || fail "the README does not name $option"
done

# The command line of the installed binary, from /, with no display: what
# ends at once opens nothing.
while IFS=';' read -r arguments status first_out first_err; do
  set +e
  # shellcheck disable=SC2086
  (cd / && env -u DISPLAY "$prefix/bin/tuk" $arguments >"$scratch/out" 2>"$scratch/err")
  actual=$?
  set -e
  [ "$actual" = "$status" ] || fail "tuk $arguments: status $actual, expected $status"
  [ "$(head -n 1 "$scratch/out")" = "$first_out" ] || fail "tuk $arguments: out '$(head -n 1 "$scratch/out")'"
  [ "$(head -n 1 "$scratch/err")" = "$first_err" ] || fail "tuk $arguments: err '$(head -n 1 "$scratch/err")'"
done <<TABLE
--version;0;tuk $version;
--help;0;tuk $version: a real-time winter demo drawn by the CPU;
--fullscreen;2;;tuk: The following argument was not expected: --fullscreen
--zoom 3;2;;tuk: --zoom: must be 1, 2 or 4, not 3
--zoom;2;;tuk: --zoom expects a value right after it: 1|2|4
TABLE

# The tree moved elsewhere still finds its data beside the binary.
mv "$prefix" "$scratch/moved"
cd /
start_tuk "$scratch/moved/bin/tuk" --windowed
wait_for "704,348 512x384" geometry
wait_for mixed colour 969 476 247 256
[ -z "$(own_error_lines)" ] || fail "unexpected: $(own_error_lines)"
quit_with_escape
echo PASS
