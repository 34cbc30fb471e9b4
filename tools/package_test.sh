#!/usr/bin/env bash
# The installation, end to end, as a user gets it:
#  - `cmake --install` into a scratch root: the files and where they land;
#  - the Debian package made by `cpack -G DEB`: its contents and computed
#    dependencies, `dpkg -i`, the installed files, the programs found by
#    name, the manual page rendered without warnings, a short xboard game
#    with the engine given by name only, xboard's engine list offering it,
#    and `dpkg -r` leaving nothing behind;
#  - the Debian package of each ARM build (build-arm64, build-armhf) that
#    exists: its control fields and files, and its programs under qemu-user;
#  - the zip of each Windows build (build-win64, build-win32) that exists:
#    its contents, and the program in it answering under wine.
#
# usage: tools/package_test.sh [--install-missing] [BUILD_DIR]
# BUILD_DIR is a configured native release build (default: build-package,
# configured and built here without the tests). Needs root for dpkg; with
# --install-missing, apt-get installs the Debian packages the test needs.
set -euo pipefail
# One package test at a time on a machine: each installs and removes the
# same package. The lock is not handed down to the programs it starts.
if [ -z "${MORVANE_PACKAGE_TEST_LOCKED:-}" ] && command -v flock >/dev/null; then
    MORVANE_PACKAGE_TEST_LOCKED=1 exec flock -o /run/lock/morvane-package-test.lock "$0" "$@"
fi
cd "$(dirname "$0")/.."
source_dir=$PWD

usage() { sed -n '12,15s/^# \{0,1\}//p' "$0"; }
install_missing=false
case ${1:-} in
    -h | --help) usage; exit 0 ;;
    --install-missing) install_missing=true; shift ;;
esac
case ${1:-} in
    -*) echo "package test: unknown option $1" >&2; usage >&2; exit 2 ;;
esac
[ $# -le 1 ] || { echo "package test: one build directory at most" >&2; usage >&2; exit 2; }
build_dir=${1:-build-package}
# The one version number, of the CMake project.
version=$(sed -n 's/^project(morvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

fail() {
    echo "package test: FAIL: $*" >&2
    exit 1
}
note() { echo "package test: $*"; }

# What the test uses, as command:Debian package.
needed=(dpkg-shlibdeps:dpkg-dev file:file readelf:binutils man:man-db groff:groff-base xboard:xboard xvfb-run:xvfb xauth:xauth
        fairymax:fairymax)
missing=()
for pair in "${needed[@]}"; do
    PATH="$PATH:/usr/games" command -v "${pair%%:*}" >/dev/null 2>&1 || missing+=("${pair##*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
    $install_missing || fail "missing Debian packages: ${missing[*]} (or run with --install-missing)"
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
[ "$(id -u)" = 0 ] || fail "dpkg -i needs root"

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build_dir" -j"$(nproc)" >/dev/null
build_dir=$(cd "$build_dir" && pwd)

scratch=$(mktemp -d /tmp/morvane-package-XXXXXX)
installed=false
cleanup() {
    if $installed; then dpkg -r morvane >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT

# The files an installation holds below its prefix: the programs, the
# manual page, xboard's engine entry, the README, the changes, the licence
# and Debian's copyright file.
expected_files() {
    local prefix=$1 doc=$1/share/doc/morvane
    printf '%s\n' "$prefix/games/morvane" "$prefix/games/morvane-perft" "$prefix/games/morvane-bench" \
        "$prefix/share/man/man6/morvane.6.gz" "$prefix/share/games/plugins/xboard/morvane.eng" \
        "$doc/README.md" "$doc/CHANGELOG.md" "$doc/LICENSE" "$doc/copyright" | sort
}

same_lists() {
    local what=$1 expected=$2 actual=$3
    if [ "$expected" != "$actual" ]; then
        diff <(echo "$expected") <(echo "$actual") >&2 || true
        fail "$what: the files differ from the expected ones (< expected, > found)"
    fi
}

# --- cmake --install into a scratch root, with the default prefix layout.
touch -d '-1 second' "$scratch/before"
DESTDIR="$scratch/root" cmake --install "$build_dir" --prefix /usr/local >/dev/null
same_lists "cmake --install" "$(expected_files /usr/local)" \
    "$(cd "$scratch/root" && find . -type f | sed 's/^\.//' | sort)"
[ -x "$scratch/root/usr/local/games/morvane" ] || fail "cmake --install: the engine is not executable"
# xboard lists the entries newer than its saved settings.
[ "$scratch/root/usr/local/share/games/plugins/xboard/morvane.eng" -nt "$scratch/before" ] ||
    fail "cmake --install: the engine entry does not take the time of the installation"
note "cmake --install puts $(expected_files /usr/local | wc -l) files in place under /usr/local"

# --- cmake --install straight into a prefix, twice, then the README's
# uninstall: the list it keeps removes what it put there and nothing else.
prefix=$scratch/prefix
mkdir -p "$prefix/share/man/man1" "$prefix/games"
touch "$prefix/share/man/man1/other.1" "$prefix/games/other"
before=$(cd "$prefix" && find . | sort)
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
cmake --install "$build_dir" --prefix "$prefix" --strip >/dev/null
manifest=$prefix/share/doc/morvane/install_manifest.txt
[ -f "$manifest" ] || fail "cmake --install into $prefix wrote no $manifest"
same_lists "the installation's own list" "$( (expected_files "$prefix"; echo "$manifest") | sort)" \
    "$(grep -v '/$' "$manifest" | sort)"
xargs -d '\n' rm -df <"$manifest" || fail "the uninstall command failed"
same_lists "what the uninstall left" "$before" "$(cd "$prefix" && find . | sort)"
note "cmake --install keeps its own list; the uninstall removes exactly what it installed"

# --- the Debian package, before it is installed.
(cd "$build_dir" && rm -f morvane_*.deb && cpack -G DEB >"$scratch/cpack.log" 2>&1) ||
    fail "cpack -G DEB: $(cat "$scratch/cpack.log")"
deb=$(ls "$build_dir"/morvane_*.deb)
[ "$(echo "$deb" | wc -l)" = 1 ] || fail "expected one package, found: $deb"
same_lists "package contents" "$(expected_files /usr)" \
    "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's/^\.//' | sort)"
owners=$(dpkg-deb -c "$deb" | awk '{print $2}' | sort -u)
[ "$owners" = root/root ] || fail "package files owned by $owners, not root/root"
depends=$(dpkg-deb -f "$deb" Depends)
libraries="libc6 libstdc++6"
# A build with tablebases needs Debian's probing library.
if ldd "$build_dir/morvane" 2>/dev/null | grep -q libfathom; then libraries="$libraries libfathom1"; fi
for library in $libraries; do
    [[ ", $depends" == *", $library (>= "[0-9]* ]] || fail "Depends lacks a versioned $library: '$depends'"
done
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ $maintainer =~ ^[^\<]+\ \<[^@\ ]+@[^@\ ]+\.[a-z]+\>$ ]] || fail "Maintainer is not a name and an address: '$maintainer'"
# Read whole before they are searched: grep -q may stop reading early,
# which under pipefail would fail the writer.
description=$(dpkg-deb -f "$deb" Description)
grep -qw UCI <<<"$description" || fail "the package description does not name UCI: $description"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package version is not the project's $version"
note "package $(basename "$deb"), Maintainer: $maintainer, Depends: $depends"

# The manual page, as packaged: rendered with every warning shown.
dpkg-deb -x "$deb" "$scratch/deb"
man_page="$scratch/deb/usr/share/man/man6/morvane.6.gz"
warnings=$(MANWIDTH=80 man --warnings -l "$man_page" 2>&1 >"$scratch/man.txt") || fail "man -l failed: $warnings"
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
# man shows only some of groff's warnings; groff -ww shows all of them.
warnings=$(zcat "$man_page" | groff -man -ww -z 2>&1) || fail "groff failed: $warnings"
[ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
for word in SYNOPSIS "PROTOCOL COMMANDS" saveboard morvane-perft morvane-bench FILES; do
    grep -q -- "$word" "$scratch/man.txt" || fail "the rendered manual page lacks '$word'"
done

# --- installed with dpkg, by a user who has run xboard before: xboard
# then lists the engine only if its entry is newer than the saved settings.
game_dir="$scratch/xboard"
mkdir "$game_dir"
touch "$game_dir/xboardrc"
sleep 1
installed=true
dpkg -i "$deb" >/dev/null
[ "$(dpkg-query -W -f='${Status}' morvane)" = "install ok installed" ] || fail "dpkg does not have it installed"
# Minimal images may tell dpkg to leave out manual pages and documentation
# (path-exclude, with path-include for exceptions; the last match decides).
excluded() {
    local file=$1 verdict=1 line
    # shellcheck disable=SC2053 # the patterns are globs
    while read -r line; do
        case $line in
            path-exclude[=\ ]*) [[ $file == ${line:13} ]] && verdict=0 ;;
            path-include[=\ ]*) [[ $file == ${line:13} ]] && verdict=1 ;;
        esac
    done < <(cat /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/* 2>/dev/null)
    return $verdict
}
for file in $(expected_files /usr); do
    if [ ! -f "$file" ]; then
        excluded "$file" && note "left out by this machine's dpkg settings: $file" && continue
        fail "not installed: $file"
    fi
done

# A user's PATH on Debian, without the build tree: the programs by name.
# A source install in /usr/local comes first there; the package's own
# programs are then found on the PATH without /usr/local.
user_path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
found=$(PATH=$user_path command -v morvane || true)
if [ "$found" != /usr/games/morvane ]; then
    note "users' PATH finds ${found:-no morvane} first (a source install?): the package's programs are tried without /usr/local"
    user_path=/usr/games:/usr/bin:/bin
fi
[ "$(PATH=$user_path command -v morvane)" = /usr/games/morvane ] ||
    fail "morvane on PATH is $(PATH=$user_path command -v morvane || echo nothing), not the package's /usr/games/morvane"
session=$(printf 'xboard\nprotover 2\nnew\nsd 3\ne2e4\nquit\n' | PATH=$user_path morvane)
grep -qx 'feature done=1' <<<"$session" || fail "the installed engine did not answer protover: $session"
grep -qE '^move [a-h][1-8][a-h][1-8]' <<<"$session" || fail "the installed engine did not move: $session"
[ "$(PATH=$user_path morvane --version | head -n 1)" = "morvane $version" ] || fail "morvane --version does not say 'morvane $version'"
PATH=$user_path morvane --version | grep -q '^Syzygy tablebases: ' || fail "morvane --version does not say whether it reads tablebases"
[ "$(PATH=$user_path morvane-perft 3 2>/dev/null | tail -1)" = "total 8902" ] || fail "morvane-perft 3 is not 8902"
PATH=$user_path morvane-bench --depth 2 | tail -1 | grep -qE '^nodes [0-9]+ nps [0-9]+$' ||
    fail "morvane-bench does not end with its node count"
if ! excluded /usr/share/man/man6/morvane.6.gz; then
    # Among the pages man finds: a source install's may come first.
    man -aw 6 morvane | grep -qx /usr/share/man/man6/morvane.6.gz || fail "man 6 morvane does not find the page"
fi
engine_entry=/usr/share/games/plugins/xboard/morvane.eng
[ "$(sed -n 1p $engine_entry)" = "plugin spec 0.0" ] || fail "$engine_entry: not a plugin file"
[ "$(sed -n 2p $engine_entry)" = morvane ] || fail "$engine_entry: the command is not 'morvane'"
grep -qw chess <(sed -n 3p $engine_entry) || fail "$engine_entry: the variants do not name chess"

# xboard's own complaint about its options, if it made one: xboard also reads
# the settings file ~/.xboardrc of the user running it, whatever $HOME says
# (Debian's /etc/xboard/xboard.conf loads it), and a damaged line there makes
# it fail before any game.
xboard_complaint() {
    local line
    line=$(grep -m1 -E "Can't have a match|Unrecognized (boolean )?argument|No value provided|Failed to start" "$1") ||
        return 0
    echo "; xboard said \"$line\": a set-up problem of this machine (look for a damaged line in ~/.xboardrc), not of the engine"
}

# xboard, headless, with that settings file: a game of the engine given by
# name against fairymax, and then, in the settings xboard saves on leaving,
# its list of engines, to which it adds the new entries it finds installed.
(
    cd "$game_dir"
    HOME=$game_dir PATH=$user_path timeout 180 xvfb-run -a xboard -noGUI -fcp morvane -scp fairymax \
        -mg 1 -tc 0:10 -mps 40 -firstComputerString '' -secondComputerString '' -xponder \
        -adjudicateDrawMoves 60 -sgf "$game_dir/game.pgn" -xexit -xpopup -soundProgram '' \
        -settingsFile "$game_dir/xboardrc" -saveSettingsFile "$game_dir/xboardrc" -saveSettingsOnExit true \
        >"$game_dir/xboard.log" 2>&1
) || fail "xboard failed; see $game_dir$(xboard_complaint "$game_dir/xboard.log")"
# xboard names the engine by its myname feature, with the version.
grep -qE "^\[(White|Black) \"morvane $version\"\]" "$game_dir/game.pgn" 2>/dev/null ||
    fail "no game of morvane saved; see $game_dir$(xboard_complaint "$game_dir/xboard.log")"
result=$(sed -n 's/^\[Result "\(.*\)"\]$/\1/p' "$game_dir/game.pgn")
case "$result" in 1-0 | 0-1 | 1/2-1/2) ;; *) fail "the game has no result ('$result'); see $game_dir" ;; esac
ending=$(grep -o '{[^}]*}' "$game_dir/game.pgn" | tail -1)
if grep -qiE 'illegal|forfeit|exited|error|connection' <<<"$ending"; then
    fail "the game ended by a fault: $ending"
fi
listed=$(sed -n '/^-firstChessProgramNames {/,/^}/p' "$game_dir/xboardrc")
grep -qE '^(-firstChessProgramNames \{)?"?morvane"?$' <<<"$listed" ||
    fail "xboard's engine list does not offer morvane: $listed"
note "xboard played the installed engine by name ($result $ending) and lists it among its engines"

# --- removed with dpkg: nothing of it stays.
dpkg -r morvane >/dev/null
installed=false
status=$(dpkg-query -W -f='${Status}' morvane 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = "unknown ok not-installed" ] || [ "$status" = "deinstall ok not-installed" ] ||
    fail "after dpkg -r the package is '$status'"
for file in $(expected_files /usr) /usr/share/doc/morvane; do
    [ ! -e "$file" ] || fail "left after dpkg -r: $file"
done
note "dpkg -i and dpkg -r install and remove it cleanly"

# --- the Debian packages of the ARM builds that exist (build-arm64,
# build-armhf): made by cpack with the cross toolchain, they cannot be
# installed here, so their control fields and files are checked, and the
# engine and perft from the package run under qemu-user.
for triple in arm64:aarch64-linux-gnu:AArch64:qemu-aarch64 armhf:arm-linux-gnueabihf:ARM:qemu-arm; do
    IFS=: read -r arch gnu machine qemu <<<"$triple"
    dir=build-$arch
    if [ ! -f "$dir/CMakeCache.txt" ] || [ ! -f "$dir/morvane" ]; then continue; fi
    (cd "$dir" && rm -f morvane_*.deb && cpack -G DEB >"$scratch/cpack.log" 2>&1) ||
        fail "cpack -G DEB in $dir: $(cat "$scratch/cpack.log")"
    cross_deb=$dir/morvane_${version}_$arch.deb
    [ -f "$cross_deb" ] || fail "$dir: no $(basename "$cross_deb"), found: $(ls "$dir"/*.deb 2>/dev/null)"
    [ "$(dpkg-deb -f "$cross_deb" Architecture)" = "$arch" ] || fail "$cross_deb: Architecture is not $arch"
    [ "$(dpkg-deb -f "$cross_deb" Version)" = "$version" ] || fail "$cross_deb: the version is not $version"
    same_lists "$arch package contents" "$(expected_files /usr)" \
        "$(dpkg-deb -c "$cross_deb" | awk '$1 !~ /^d/ {print $6}' | sed 's/^\.//' | sort)"
    [ "$(dpkg-deb -c "$cross_deb" | awk '{print $2}' | sort -u)" = root/root ] || fail "$cross_deb: files not owned by root/root"
    # The target system's own library packages, versioned where the cross
    # toolchain knows the versions; none of the toolchain's package names.
    depends=$(dpkg-deb -f "$cross_deb" Depends)
    for library in libc6 libgcc-s1; do
        [[ ", $depends" == *", $library (>= "[0-9]* ]] || fail "$cross_deb: Depends lacks a versioned $library: '$depends'"
    done
    [[ ", $depends" == *", libstdc++6"* ]] || fail "$cross_deb: Depends lacks libstdc++6: '$depends'"
    ! grep -qE 'cross|:' <<<"$depends" || fail "$cross_deb: Depends names the cross toolchain: '$depends'"
    dpkg-deb -x "$cross_deb" "$scratch/$arch"
    for program in morvane morvane-perft morvane-bench; do
        elf=$(readelf -h "$scratch/$arch/usr/games/$program" | sed -n 's/^ *Machine: *//p')
        [ "$elf" = "$machine" ] || fail "$cross_deb: $program is for '$elf', not $machine"
        file "$scratch/$arch/usr/games/$program" | grep -q ', stripped' || fail "$cross_deb: $program is not stripped"
    done
    if command -v "$qemu" >/dev/null 2>&1; then
        run=("$qemu" -L "/usr/$gnu")
        [ "$("${run[@]}" "$scratch/$arch/usr/games/morvane" --version | head -n 1)" = "morvane $version" ] ||
            fail "$cross_deb: the engine under $qemu does not say 'morvane $version'"
        [ "$("${run[@]}" "$scratch/$arch/usr/games/morvane-perft" 3 2>/dev/null | tail -1)" = "total 8902" ] ||
            fail "$cross_deb: morvane-perft 3 under $qemu is not 8902"
    fi
    note "$(basename "$cross_deb"): Architecture $arch, Depends: $depends, $(expected_files /usr | wc -l) files"
done

# --- the Windows zips, from the Windows builds that exist.
for pair in build-win64:morvane.x64 build-win32:morvane.Win32; do
    dir=${pair%%:*} name=${pair##*:}
    if [ ! -f "$dir/CMakeCache.txt" ] || [ ! -f "$dir/$name.exe" ]; then continue; fi
    (cd "$dir" && rm -f "$name.zip" && cpack -G ZIP >"$scratch/cpack.log" 2>&1) ||
        fail "cpack -G ZIP in $dir: $(cat "$scratch/cpack.log")"
    contents=$(cmake -E tar tf "$dir/$name.zip" | sort)
    expected=$(printf '%s\n' "$name/$name.exe" "$name/README.txt" "$name/LICENSE.txt" | sort)
    same_lists "$name.zip" "$expected" "$contents"
    mkdir "$scratch/$name"
    (cd "$scratch/$name" && cmake -E tar xf "$source_dir/$dir/$name.zip")
    # The Windows users' README, not the Linux one, in CR LF line ends.
    readme=$scratch/$name/$name/README.txt
    grep -q "$name.exe" "$readme" || fail "$name.zip: README.txt does not name $name.exe"
    ! grep -q 'cmake' "$readme" || fail "$name.zip: README.txt is the developers' text"
    for text in "$readme" "$scratch/$name/$name/LICENSE.txt"; do
        [ "$(grep -c $'\r$' "$text")" = "$(wc -l < "$text")" ] || fail "$name.zip: $(basename "$text") lacks CR LF line ends"
    done
    if command -v wine >/dev/null 2>&1; then
        answer=$(printf 'xboard\nprotover 2\nnew\nsd 2\ne2e4\nquit\n' |
            WINEDEBUG=-all timeout 60 wine "$scratch/$name/$name/$name.exe" | tr -d '\r')
        grep -qE '^move [a-h][1-8][a-h][1-8]' <<<"$answer" || fail "$name.exe from the zip did not move: $answer"
    fi
    note "$dir/$name.zip holds: $(echo "$contents" | tr '\n' ' ')"
done

rm -rf "$scratch"
note "passed"
