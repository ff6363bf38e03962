#!/usr/bin/env bash
# Checks a Lumiread .deb: its control fields; that it depends on the package of every library
# its programs link (found here through ldconfig and dpkg, apart from dpkg-shlibdeps) and on
# the web engine's helper process, and on no development package; that every file lies below
# /usr; that dpkg installs it into an empty root and apt can satisfy it on this system; and,
# unpacked, everything check_install.sh checks.
# Usage: check_deb.sh PACKAGE.deb
set -euo pipefail

deb=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "check_deb: $*" >&2
  exit 1
}

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == lumiread ]] || fail "the package is not named lumiread"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "architecture $(field Architecture)"
[[ -n $(field Version) && -n $(field Maintainer) && -n $(field Description) ]] || fail "a required field is empty"
depends=$(field Depends)
# The package names alone, one a line.
depends_names=$(tr ',|' '\n' <<<"$depends" | sed -E 's/\(.*\)//; s/[[:space:]]//g' | grep .)

grep -qx libqt6webenginecore6-bin <<<"$depends_names" || fail "no dependency on the web engine's helper process"
grep -qx qt6-translations-l10n <<<"$depends_names" || fail "no dependency on Qt's translations"
if grep -q -- '-dev$' <<<"$depends_names"; then fail "depends on a development package: $depends"; fi

# Every file below /usr, the programs executable.
dpkg-deb -c "$deb" >"$work/contents"
if awk '{print $6}' "$work/contents" | grep -v '^\./$' | grep -v '^\./usr/'; then fail "files outside /usr"; fi
for p in lumiread lumiread-book lumiread-vfs lumiread-audio lumiread-swf; do
  grep -Eq "^-rwxr-xr-x .* \./usr/bin/$p\$" "$work/contents" || fail "usr/bin/$p is missing or not executable"
done

# The library packages, found apart from dpkg-shlibdeps.
dpkg-deb -x "$deb" "$work/root"
for program in "$work"/root/usr/bin/*; do
  ldd "$program" >"$work/ldd"
  for library in $(objdump -p "$program" | awk '$1 == "NEEDED" {print $2}'); do
    # "name => path (address)", or for the dynamic loader "path (address)".
    path=$(awk -v l="$library" '$1 == l && $2 == "=>" {print $3} $1 ~ "/" l "$" {print $1}' "$work/ldd")
    [[ $path == /* ]] || fail "$(basename "$program") links $library, which this system lacks"
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null) ||
      fail "no package holds $path"
    owner=${owner%%:*}
    grep -qx "$owner" <<<"$depends_names" || fail "$(basename "$program") links $library from $owner, not a dependency"
  done
done

# dpkg takes it into an empty root (its dependencies are checked by apt below).
mkdir -p "$work/fresh/var/lib/dpkg/info" "$work/fresh/var/lib/dpkg/updates"
touch "$work/fresh/var/lib/dpkg/status"
dpkg --root="$work/fresh" --force-depends --force-not-root -i "$deb" >"$work/dpkg.log" 2>&1 ||
  fail "dpkg cannot install it: $(tail -5 "$work/dpkg.log")"
dpkg --root="$work/fresh" -s lumiread | grep -q '^Status: install ok installed$' || fail "dpkg left it unconfigured"
apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  fail "apt cannot satisfy its dependencies: $(tail -5 "$work/apt.log")"

"$here/check_install.sh" "$work/fresh/usr"
echo "check_deb: $deb is complete"
