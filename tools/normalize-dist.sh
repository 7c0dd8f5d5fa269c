#!/bin/sh
# Rewrites the packages that CPack wrote into DIST so that one commit gives
# the same bytes whoever builds it, wherever and whenever (make dist runs it).
# CPack takes the entries' times, owners and order from the build tree; here
# every entry is dated SOURCE_DATE_EPOCH, owned by root, mode 0755 for folders
# and programs and 0644 for the rest, and entries stand in name order:
#
#   *.deb  rebuilt by dpkg-deb --root-owner-group (gzip, which gives the same
#          bytes on any number of cores; dpkg-deb dates the archive's own
#          members by SOURCE_DATE_EPOCH too);
#   *.zip  rebuilt by zip -X: no owner or extra time fields, times in UTC.
#
# The files' contents stay as they are.
#
#   SOURCE_DATE_EPOCH=SECONDS tools/normalize-dist.sh DIST
set -eu

dist=${1:?usage: normalize-dist.sh DIST}
: "${SOURCE_DATE_EPOCH:?normalize-dist.sh: SOURCE_DATE_EPOCH must be set}"
dist=$(cd "$dist" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The modes and times of everything under a folder, whatever the umask and
# the clock of the build.
settle() {
    find "$1" -type d -exec chmod 0755 {} +
    find "$1" -type f -perm /111 -exec chmod 0755 {} +
    find "$1" -type f ! -perm /111 -exec chmod 0644 {} +
    find "$1" -exec touch -h -d "@$2" {} +
}

for package in "$dist"/*.deb; do
    [ -e "$package" ] || continue
    tree=$work/deb
    rm -rf "$tree"
    dpkg-deb --raw-extract "$package" "$tree"
    settle "$tree" "$SOURCE_DATE_EPOCH"
    dpkg-deb --root-owner-group -Zgzip -z9 --build "$tree" "$work/package.deb" >/dev/null
    mv "$work/package.deb" "$package"
done

for package in "$dist"/*.zip; do
    [ -e "$package" ] || continue
    tree=$work/zip
    rm -rf "$tree"
    mkdir "$tree"
    unzip -q "$package" -d "$tree"
    # A zip's times count in steps of two seconds, and zip rounds an odd
    # second up: the even second at or before the epoch keeps it in the past.
    settle "$tree" $((SOURCE_DATE_EPOCH - SOURCE_DATE_EPOCH % 2))
    (cd "$tree" && find . -type f | sed 's|^\./||' | LC_ALL=C sort |
        TZ=UTC0 zip -q -X -D -9 "$work/package.zip" -@)
    mv "$work/package.zip" "$package"
done
