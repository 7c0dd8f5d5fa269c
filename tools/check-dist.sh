#!/bin/sh
# Checks the packages that `make dist` wrote into dist/, as a user gets them
# (make test runs it after make dist):
#
#   SHA256SUMS                    sha256sum -c passes for both packages.
#   korvex-cli_VERSION_amd64.deb  lintian -I finds no error, no warning and no
#                                 hardening or unneeded-section tag; it holds
#                                 exactly korvex-cli, its manual page, copyright
#                                 and changelog; Depends names the packages of
#                                 the libraries the binary links, and no other;
#                                 the manual page renders without a warning and
#                                 names every option of --help; the korvex-cli
#                                 unpacked with dpkg -x takes a movie apart.
#                                 Every entry, and the archive's members, owned
#                                 by root, dated SOURCE_DATE_EPOCH, in name order.
#   korvex-VERSION-win64.zip      exactly Korvex.exe, korvex-cli.exe, README.txt
#                                 and LICENSE.txt; the texts with Windows line
#                                 ends; the programs import system DLLs only and
#                                 carry the version; unpacked on their own,
#                                 korvex-cli.exe takes the movie apart under Wine
#                                 and Korvex.exe starts. Every entry dated
#                                 SOURCE_DATE_EPOCH, without owner or extra time
#                                 fields, in name order; the programs' headers
#                                 dated SOURCE_DATE_EPOCH, not by the build.
#   Both                          no build path in any program.
#   cmake --install               lays out the packages' files under any prefix.
#
# VERSION is the CMake project's; SOURCE_DATE_EPOCH, when not given, the time
# of the commit in hand (as make dist takes it). Every check runs and is
# reported; the exit status is 1 when any failed. Needs the native build
# (korvex-make-movie) and the Windows build's Wine state; runs Wine on a
# private Xvfb and stops it. Whether two builds give the same bytes is
# tools/check-reproducible.sh's question.
#
#   tools/check-dist.sh
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
dist=$root/dist
native=$root/build/native
deb_tree=$root/build/deb
windows=$root/build/windows
wine_state=$windows/wine
objdump=x86_64-w64-mingw32-objdump

work=$(mktemp -d)
unset DISPLAY
trap 'sh "$root/tools/wine.sh" stop "$wine_state"; rm -rf "$work"' EXIT

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$native/CMakeCache.txt" 2>/dev/null)
if [ -z "$version" ]; then
    echo "check-dist.sh: no native build in $native: run make dist first" >&2
    exit 1
fi
deb=korvex-cli_${version}_amd64.deb
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
# The epoch as tar and zip listings show it (zip in steps of two seconds).
export TZ=UTC0
epoch_tar=$(date -d "@$epoch" '+%Y-%m-%d %H:%M')
epoch_zip=$(date -d "@$((epoch - epoch % 2))" '+%Y%m%d.%H%M%S')
zip=korvex-${version}-win64.zip

passed=0
failed=0

# check NAME COMMAND...: runs the command, which fails with a message on
# standard error or standard output; reports it either way.
check() {
    name=$1
    shift
    if output=$("$@" 2>&1); then
        passed=$((passed + 1))
        echo "ok   $name"
    else
        failed=$((failed + 1))
        echo "FAIL $name"
        printf '%s\n' "$output" | sed 's/^/     /'
    fi
}

# same WHAT EXPECTED ACTUAL: fails showing both when they differ.
same() {
    if [ "$2" != "$3" ]; then
        printf '%s differ\nexpected:\n%s\nactual:\n%s\n' "$1" "$2" "$3"
        return 1
    fi
}

# The regular files under a folder, one relative path a line, sorted.
files_under() {
    (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
}

# The test movie and what must come out of it, in a folder of its own.
mkdir -p "$work/expect"
"$native/moviemaker/korvex-make-movie" --frames 3 --expect "$work/expect" "$work/clip.mov" >/dev/null ||
    exit 1
sound_bytes=$(wc -c <"$work/expect/sound.raw" | tr -d ' ')

# takes_movie_apart RUN...: RUN (a program with its first arguments) takes
# clip.mov apart in a fresh folder; the summary line and the four files must
# be exactly what korvex-make-movie put into the movie.
takes_movie_apart() {
    folder=$(mktemp -d "$work/run.XXXXXX")
    cp "$work/clip.mov" "$folder/"
    summary=$(cd "$folder" && "$@" clip.mov) || {
        echo "exit status $?"
        return 1
    }
    tab=$(printf '\t')
    same "summary line" "clip.mov${tab}3 pictures${tab}clip.raw${tab}${sound_bytes} bytes" \
        "$(printf '%s\n' "$summary" | tr -d '\r')" || return 1
    same "outputs" "$(printf 'clip.jpg\nclip.mov\nclip.raw\nclip_1.jpg\nclip_2.jpg')" \
        "$(files_under "$folder")" || return 1
    cmp "$work/expect/1.jpg" "$folder/clip.jpg" &&
        cmp "$work/expect/2.jpg" "$folder/clip_1.jpg" &&
        cmp "$work/expect/3.jpg" "$folder/clip_2.jpg" &&
        cmp "$work/expect/sound.raw" "$folder/clip.raw"
}

# prints_version RUN...: --version prints the program's name and the project's version.
prints_version() {
    same "--version" "korvex-cli $version" "$("$@" --version | tr -d '\r')"
}

check_dist_folder() {
    same "dist/" "$(printf '%s\n' "$deb" "$zip" SHA256SUMS | LC_ALL=C sort)" "$(files_under "$dist")"
}

check_checksums() {
    same "packages named" "$(printf '%s\n' "$deb" "$zip" | LC_ALL=C sort)" \
        "$(awk '{ print $2 }' "$dist/SHA256SUMS" | LC_ALL=C sort)" &&
        (cd "$dist" && sha256sum -c SHA256SUMS)
}

# No path of this checkout in a program: -ffile-prefix-map takes it out.
check_no_build_path() {
    status=0
    for program in "$@"; do
        if grep -qF "$root" "$program"; then
            echo "$program holds $root"
            status=1
        fi
    done
    return $status
}

# in_name_order WHAT NAMES: fails when the names do not stand in name order.
in_name_order() {
    same "$1 order" "$(printf '%s\n' "$2" | LC_ALL=C sort)" "$2"
}

# --- The Debian package ------------------------------------------------------

deb_root=$work/deb
dpkg-deb -x "$dist/$deb" "$deb_root" 2>/dev/null || mkdir -p "$deb_root"
cli=$deb_root/usr/bin/korvex-cli
man_page=$deb_root/usr/share/man/man1/korvex-cli.1.gz

check_lintian() {
    # Errors and warnings fail; so do the hardening and unneeded-section tags,
    # which lintian gives as information.
    report=$(lintian -I --fail-on error,warning "$dist/$deb") || {
        printf '%s\n' "$report"
        return 1
    }
    printf '%s\n' "$report"
    ! printf '%s\n' "$report" | grep -E 'hardening-|binary-has-unneeded-section'
}

# dpkg-deb -c: "drwxr-xr-x root/root 0 2026-12-15 13:49 ./usr/"; the ar
# members: "rw-r--r-- 0/0 4 Dec 15 13:49 2026 debian-binary".
check_deb_entries() {
    for part in data control; do
        if [ $part = data ]; then
            entries=$(dpkg-deb -c "$dist/$deb")
        else
            entries=$(dpkg-deb --ctrl-tarfile "$dist/$deb" | tar -tvf -)
        fi
        odd=$(printf '%s\n' "$entries" | awk -v at="$epoch_tar" \
            '$2 != "root/root" || $4 " " $5 != at')
        same "$part entries not owned by root or not dated $epoch_tar" "" "$odd" &&
            in_name_order "$part entries" "$(printf '%s\n' "$entries" | awk '{ print $6 }')" ||
            return 1
    done
    at=$(date -d "@$epoch" '+%b %e %H:%M %Y' | tr -s ' ')
    odd=$(ar tv "$dist/$deb" | tr -s ' ' | awk -v at="$at" '$2 != "0/0" || $4 " " $5 " " $6 " " $7 != at')
    same "archive members not owned by root or not dated $at" "" "$odd"
}

check_deb_fields() {
    same "Package" korvex-cli "$(dpkg-deb -f "$dist/$deb" Package)" &&
        same "Version" "$version" "$(dpkg-deb -f "$dist/$deb" Version)" &&
        same "Architecture" amd64 "$(dpkg-deb -f "$dist/$deb" Architecture)"
}

check_deb_files() {
    same "files" "$(printf '%s\n' usr/bin/korvex-cli usr/share/doc/korvex-cli/changelog.gz \
        usr/share/doc/korvex-cli/copyright usr/share/man/man1/korvex-cli.1.gz)" \
        "$(files_under "$deb_root")"
}

# The package of the file that a library path names, for a merged /usr too.
package_of() {
    real=$(readlink -f "$1")
    for path in "$real" "${real#/usr}" "$1"; do
        if found=$(dpkg -S "$path" 2>/dev/null); then
            printf '%s\n' "${found%%:*}"
            return
        fi
    done
    echo "no package holds $1" >&2
    return 1
}

check_deb_depends() {
    expected=
    for library in $(objdump -p "$cli" | awk '$1 == "NEEDED" { print $2 }'); do
        path=$(ldd "$cli" | awk -v l="$library" '$1 == l && $2 == "=>" { print $3 }')
        package=$(package_of "$path") || return 1
        expected="$expected$package
"
    done
    depends=$(dpkg-deb -f "$dist/$deb" Depends | tr ',' '\n' | sed 's/(.*)//; s/ //g')
    same "Depends" "$(printf '%s' "$expected" | LC_ALL=C sort -u)" \
        "$(printf '%s\n' "$depends" | LC_ALL=C sort -u)"
}

check_manual_page() {
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man_page" 2>&1 \
        >/dev/null)
    same "warnings" "" "$warnings" || return 1
    text=$(MANWIDTH=200 man -l "$man_page" 2>/dev/null | col -b)
    # Every option that --help shows: long ones, and short ones like " -p,".
    options=$("$cli" --help | grep -oE -- '(--[a-z][a-z-]*|(^|[[ |])-[a-zA-Z]([],| ]|$))' |
        tr -d '[]|, ' | LC_ALL=C sort -u)
    [ -n "$options" ] || {
        echo "no option found in --help"
        return 1
    }
    missing=
    for option in $options; do
        printf '%s\n' "$text" | grep -qF -- "$option" || missing="$missing $option"
    done
    same "options missing from the manual page" "" "$missing"
}

check "dist/ holds the two packages and SHA256SUMS" check_dist_folder
check "sha256sum -c SHA256SUMS" check_checksums
check "lintian on $deb" check_lintian
check "the package's name, version and architecture" check_deb_fields
check "the package holds korvex-cli, its manual page, copyright and changelog" check_deb_files
check "Depends: the packages of the libraries korvex-cli links" check_deb_depends
check "the manual page renders cleanly and names every option" check_manual_page
check "the packaged korvex-cli prints the version" prints_version "$cli"
check "the packaged korvex-cli takes a movie apart" takes_movie_apart "$cli"
check "the package's entries: owner root, dated $epoch_tar, in name order" check_deb_entries
check "no build path in the packaged korvex-cli" check_no_build_path "$cli"

# --- The Windows zip ---------------------------------------------------------

zip_root=$work/zip
mkdir -p "$zip_root"
unzip -q "$dist/$zip" -d "$zip_root" 2>/dev/null

check_zip_files() {
    same "files" "$(printf '%s\n' Korvex.exe LICENSE.txt README.txt korvex-cli.exe)" \
        "$(unzip -Z1 "$dist/$zip" | LC_ALL=C sort)"
}

# Every line ends in CR LF.
check_windows_line_ends() {
    for text in README.txt LICENSE.txt; do
        lines=$(wc -l <"$zip_root/$text")
        crlf=$(grep -c "$(printf '\r')\$" "$zip_root/$text")
        [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] && [ "$(tail -c 1 "$zip_root/$text")" = "" ] ||
            {
                echo "$text: $crlf of $lines lines end in CR LF"
                return 1
            }
    done
    grep -q "^Korvex $version" "$zip_root/README.txt" || {
        echo "README.txt does not begin with Korvex $version"
        return 1
    }
}

# DLLs that every 64-bit Windows has; a DLL of the toolchain (libstdc++-6,
# libgcc_s_seh-1, libwinpthread-1) must not be needed.
check_system_dlls_only() {
    system='(kernel32|user32|gdi32|comctl32|comdlg32|shell32|advapi32|ole32|version|msvcrt|api-ms-win-[a-z0-9-]+)[.]dll'
    status=0
    for program in Korvex.exe korvex-cli.exe; do
        others=$("$objdump" -p "$zip_root/$program" | awk '/DLL Name:/ { print tolower($3) }' |
            grep -vxE "$system")
        if [ -n "$others" ]; then
            echo "$program imports" $others
            status=1
        fi
    done
    return $status
}

# The version block's strings are UTF-16.
check_exe_versions() {
    for program in Korvex.exe korvex-cli.exe; do
        strings -a -el "$zip_root/$program" | grep -qxF "$version" || {
            echo "$program: no version $version in its version block"
            return 1
        }
    done
}

# zipinfo -T -l: "-rwxr-xr-x 3.0 unx 123 b- 456 defX 20261215.134900 Korvex.exe",
# with "bx" or "tx" when an entry carries extra fields (owner, more times).
check_zip_entries() {
    entries=$(unzip -Z -T -l "$dist/$zip" | grep -E '^[-d][-rwx]{9} ') || return 1
    odd=$(printf '%s\n' "$entries" | awk -v at="$epoch_zip" '$8 != at || $5 ~ /[xX]$/')
    same "entries with extra fields or not dated $epoch_zip" "" "$odd" &&
        in_name_order "entries" "$(unzip -Z1 "$dist/$zip")"
}

# The PE header's time: the linker writes none (--no-insert-timestamp), and
# strip, which CPack runs, writes SOURCE_DATE_EPOCH: never the build's time.
check_pe_time() {
    expected=$(date -d "@$epoch" '+%a %b %e %H:%M:%S %Y' | tr -s ' ')
    for program in Korvex.exe korvex-cli.exe; do
        stamp=$("$objdump" -p "$zip_root/$program" | sed -n 's/^Time\/Date[[:space:]]*//p' |
            tr -s ' ')
        same "$program's time stamp" "$expected" "$stamp" || return 1
    done
}

wine_run() {
    sh "$root/tools/wine.sh" run "$wine_state" "$@"
}

# Korvex.exe unpacked on its own is still running after some seconds: a
# missing DLL or a failed start ends it at once.
check_korvex_starts() {
    wine_run "$zip_root/Korvex.exe" >"$work/korvex.log" 2>&1 &
    pid=$!
    seconds=0
    while [ $seconds -lt 5 ]; do
        sleep 1
        seconds=$((seconds + 1))
        if ! kill -0 $pid 2>/dev/null; then
            wait $pid
            echo "Korvex.exe ended after ${seconds}s with status $?:"
            cat "$work/korvex.log"
            return 1
        fi
    done
    sh "$root/tools/wine.sh" stop "$wine_state"
    wait $pid 2>/dev/null
    return 0
}

check "the zip holds Korvex.exe, korvex-cli.exe, README.txt and LICENSE.txt" check_zip_files
check "README.txt and LICENSE.txt have Windows line ends" check_windows_line_ends
check "both programs need system DLLs only" check_system_dlls_only
check "both programs carry the version" check_exe_versions
check "the zip's entries: dated $epoch_zip, no extra fields, in name order" check_zip_entries
check "the programs' headers dated SOURCE_DATE_EPOCH" check_pe_time
check "no build path in the zipped programs" check_no_build_path "$zip_root/Korvex.exe" \
    "$zip_root/korvex-cli.exe"
check "the zipped korvex-cli.exe prints the version under Wine" prints_version wine_run \
    "$zip_root/korvex-cli.exe"
check "the zipped korvex-cli.exe takes a movie apart under Wine" takes_movie_apart wine_run \
    "$zip_root/korvex-cli.exe"
check "the zipped Korvex.exe starts under Wine" check_korvex_starts

# --- cmake --install -----------------------------------------------------------

# The same files as in the packages, under another prefix.
check_install() {
    cmake --install "$deb_tree" --prefix "$work/prefix-native" >/dev/null &&
        cmake --install "$windows" --prefix "$work/prefix-windows" >/dev/null || return 1
    same "native install" "$(files_under "$deb_root/usr")" "$(files_under "$work/prefix-native")" &&
        same "Windows install" "$(unzip -Z1 "$dist/$zip" | LC_ALL=C sort)" \
            "$(files_under "$work/prefix-windows")"
}

check "cmake --install lays out the same files under any prefix" check_install

echo "dist: $passed passed, $failed failed"
[ $failed -eq 0 ]
