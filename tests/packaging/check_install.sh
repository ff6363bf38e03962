#!/usr/bin/env bash
# Checks an installed Lumiread under PREFIX (a `cmake --install` prefix, or the usr/ of an
# unpacked .deb): the files are where the desktop looks for them, the desktop entries and the
# book types are valid and agree, and the installed player, started the way each desktop
# entry starts it, plays a movie page with its own copy of the movie player.
# Usage: check_install.sh PREFIX
set -euo pipefail

prefix=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "check_install: $*" >&2
  exit 1
}

programs=(lumiread lumiread-book lumiread-vfs lumiread-audio lumiread-swf)
for p in "${programs[@]}"; do
  [[ -x $prefix/bin/$p ]] || fail "bin/$p is missing or not executable"
  # A search path into the build tree would break once the build is gone.
  if readelf -d "$prefix/bin/$p" | grep -Eq 'R(UN)?PATH'; then fail "bin/$p carries a library search path"; fi
done
for f in share/lumiread/ruffle/ruffle.js share/lumiread/ruffle/LICENSE_MIT share/lumiread/ruffle/LICENSE_APACHE \
  share/applications/lumiread.desktop share/applications/lumiread-program.desktop \
  share/mime/packages/lumiread.xml share/icons/hicolor/scalable/apps/lumiread.svg \
  share/doc/lumiread/README.md share/doc/lumiread/examples/sample-book.vfs; do
  [[ -f $prefix/$f ]] || fail "$f is missing"
done
compgen -G "$prefix/share/lumiread/ruffle/*.wasm" >/dev/null || fail "the movie player's engine (*.wasm) is missing"

desktop-file-validate "$prefix"/share/applications/lumiread*.desktop || fail "a desktop entry does not validate"
if command -v xmllint >/dev/null; then
  xmllint --noout "$prefix/share/mime/packages/lumiread.xml" "$prefix/share/icons/hicolor/scalable/apps/lumiread.svg" ||
    fail "the book types or the icon are not well-formed XML"
fi

# Compile the book types as the desktop does; a file it cannot parse yields no globs.
mkdir -p "$work/mime/packages"
cp "$prefix/share/mime/packages/lumiread.xml" "$work/mime/packages/"
XDG_DATA_DIRS=$work update-mime-database "$work/mime" 2>"$work/mime.log" || fail "update-mime-database failed"
! grep -q . "$work/mime.log" || fail "update-mime-database: $(cat "$work/mime.log")"
grep -qx '50:application/x-lumiread-book:\*.vfs' "$work/mime/globs2" || fail "*.vfs is not a book"
grep -qx '50:application/x-lumiread:\*.lumiread' "$work/mime/globs2" || fail "*.lumiread is not a program with a book"
grep -qx 'application/x-lumiread application/x-executable' "$work/mime/subclasses" ||
  fail "a program with a book is not a kind of program"

# Each entry opens exactly the types defined, with the installed icon.
declare -A exec_of
for entry in lumiread lumiread-program; do
  file=$prefix/share/applications/$entry.desktop
  [[ $(sed -n 's/^Icon=//p' "$file") == lumiread ]] || fail "$entry.desktop does not use the installed icon"
  types=$(sed -n 's/^MimeType=//p' "$file")
  IFS=';' read -ra listed <<<"$types"
  ((${#listed[@]})) || fail "$entry.desktop opens no type"
  for t in "${listed[@]}"; do
    grep -q ":$t:" "$work/mime/globs2" || fail "$entry.desktop names $t, which the book types do not define"
  done
  exec_of[$entry]=$(sed -n 's/^Exec=//p' "$file")
done

# Opens a file as the desktop would with an entry's Exec line (the file in place of %f), with
# a screenshot in place of the window; the status tells whether the picture was written.
open_as_desktop() {
  local entry=$1 file=$2 shot=$3
  shift 3
  local -a command
  read -ra command <<<"${exec_of[$entry]}"
  command=("${command[@]/\%f/$file}")
  PATH=$prefix/bin:$PATH LUMIREAD_HOME=$work/home-$entry QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 \
    timeout 120 "${command[@]}" --screenshot "$shot" "$@" >"$work/$entry.log" 2>&1 && [[ -s $shot ]]
}
player_failure() { echo "$1.desktop could not open $2: $(grep -v '^ ' "$work/$1.log" | tail -5)"; }

# A program file carrying a book, made by the installed tools from the installed sample book.
book=$prefix/share/doc/lumiread/examples/sample-book.vfs
"$prefix/bin/lumiread-vfs" verify "$book" >/dev/null || fail "the installed sample book does not verify"
"$prefix/bin/lumiread-vfs" bundle "$prefix/bin/lumiread" "$book" "$work/sample.lumiread" >/dev/null ||
  fail "lumiread-vfs cannot bundle the sample book"

# What a double-click does, asked of GLib's file types and applications where it is installed:
# each file's type, and the entry that opens it.
if command -v gio >/dev/null; then
  mkdir -p "$work/data/applications"
  cp "$prefix"/share/applications/lumiread*.desktop "$work/data/applications/"
  update-desktop-database "$work/data/applications"
  for pair in "$book lumiread" "$work/sample.lumiread lumiread-program"; do
    read -r file entry <<<"$pair"
    # The entries are taken only when their program is on the path.
    default=$(LC_ALL=C PATH=$prefix/bin:$PATH XDG_DATA_HOME=$work/data XDG_DATA_DIRS=$work:/usr/share \
      gio mime "$(XDG_DATA_DIRS=$work:/usr/share gio info -a standard::content-type "$file" |
        sed -n 's/^ *standard::content-type: //p')" | sed -n '1s/^Default application for .*: //p')
    [[ $default == "$entry.desktop" ]] || fail "a double-click on $file opens ${default:-nothing}, not $entry.desktop"
  done
fi

# The movie page needs the movie player's files: the player, away from the build tree, finds
# the installed ones or the page never shows. Both runs at once: most of their time is the
# web engine starting.
open_as_desktop lumiread "$book" "$work/movie.png" --goto /Мультфильмы &
movie=$!
open_as_desktop lumiread-program "$work/sample.lumiread" "$work/first.png" &
program=$!
failures=()
wait "$movie" || failures+=("$(player_failure lumiread "the movie page of $book")")
wait "$program" || failures+=("$(player_failure lumiread-program "$work/sample.lumiread")")
((${#failures[@]} == 0)) || fail "${failures[*]}"
echo "check_install: $prefix is complete"
