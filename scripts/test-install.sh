#!/usr/bin/env bash
# `make test-install`: installs the build into a temporary DESTDIR and checks what a user
# gets: the installed programs work from any folder, the menu entry, icon, software centre
# description and manual pages are right and pass their validators, an install into a
# prefix the user cannot write fails cleanly, and the Debian package holds all of it, passes
# lintian and, where this runs as root, installs and removes without leaving a file behind.
# Usage: scripts/test-install.sh [BUILD_FOLDER]   (default: build; the package must be made)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$root" && cd "${1:-build}" && pwd) || exit 1
version=$(cat "$build/version.txt")
package="$build/vellaro_${version}_amd64.deb"
id=it.vellaro.Vellaro
export LC_ALL=C.UTF-8

# What the window asks of a window manager: a close box, no minimise or maximise box
# (neither among the Motif functions nor the decorations) and a size it cannot change.
frame_hints_are_right() {
    local motif functions decorations sizes
    motif=$(xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.* = //p' | tr -d ' ')
    IFS=, read -r _ functions decorations _ <<<"$motif"
    # Functions: maximise 0x10, minimise 0x08, close 0x20; decorations: maximise 0x40,
    # minimise 0x20.
    if ((functions & 0x18 || !(functions & 0x20) || decorations & 0x60)); then
        echo "_MOTIF_WM_HINTS: $motif"
        return 1
    fi
    sizes=$(xprop -id "$1" WM_NORMAL_HINTS | grep -E 'program specified (minimum|maximum) size')
    [[ "$(grep -c ': 486 by 275$' <<<"$sizes")" == 2 ]] || { echo "$sizes"; return 1; }
}

# The first visible window of that caption, waiting up to TRIES × 0.2 s for it.
visible() {  # caption-pattern tries
    local tries=$2
    while ((tries-- > 0)); do
        xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 | grep . && return 0
        sleep 0.2
    done
    return 1
}

# On the virtual display that run_window below starts: the installed window under PREFIX.
# Started from the root folder, it shows its window with the icon from the installed
# theme and the frame hints above; the convert button's key on empty fields brings up the
# error box, captioned with the program's name.
window_on_display() {
    local title="Conversione intraday -> OHLC" window box name pid _
    (cd / && exec "$1/bin/Vellaro") &
    pid=$!
    window=$(visible "^$title\$" 150) || { echo "no window \"$title\""; kill $pid; return 1; }
    # The icon may be set a while after the window shows, longer on a busy machine. xprop's
    # picture of a large icon is read whole: a grep that stopped at the first match would
    # leave it writing to a closed pipe, a failure under pipefail.
    has_icon() { [[ "$(xprop -id "$window" _NET_WM_ICON)" == *"Icon ("* ]]; }
    for _ in $(seq 100); do
        has_icon && break
        sleep 0.2
    done
    has_icon || { echo "the window has no icon"; kill $pid; return 1; }
    frame_hints_are_right "$window" || { kill $pid; return 1; }
    # A key pressed before the window takes the focus is lost: press it again until the box
    # shows; once it does, the box takes any further key.
    for _ in $(seq 10); do
        xdotool windowfocus --sync "$window" && xdotool key alt+v
        box=$(visible '^Vellaro$' 15) || continue
        # The search ignores case; the caption must be exactly the program's name.
        name=$(xdotool getwindowname "$box")
        kill $pid
        [[ "$name" == Vellaro ]] || { echo "the error box is captioned \"$name\""; return 1; }
        return 0
    done
    echo "no error box captioned Vellaro"
    kill $pid
    return 1
}
# On the virtual display: the installed window, whose folder the user cannot write, with
# HOME holding ticker.txt. The open dialog, reached by Tab and Space, takes the bare name
# "ticker.txt": the conversion that Alt+V then runs writes HOME/ticker.tx2 only if the dialog
# started in HOME.
dialog_on_display() {
    local pid window box _
    (cd / && exec "$1/bin/Vellaro") &
    pid=$!
    window=$(visible '^Conversione intraday -> OHLC$' 150) || { echo "no window"; kill $pid; return 1; }
    # As above, keys pressed before the window has the focus are lost: press until it shows.
    for _ in $(seq 10); do
        xdotool windowfocus --sync "$window" && xdotool key Tab space
        box=$(visible '^Apri$' 15) && break
    done
    [[ -n "$box" ]] || { echo "no open dialog \"Apri\""; kill $pid; return 1; }
    xdotool windowfocus --sync "$box" && xdotool type --delay 20 ticker.txt && xdotool key Return
    for _ in $(seq 10); do
        xdotool windowfocus --sync "$window" && xdotool key alt+v
        box=$(visible '^Informazioni$' 15) && break
    done
    # The output takes its place once the completion box is closed.
    [[ -n "$box" ]] && xdotool windowfocus --sync "$box" && xdotool key Return
    for _ in $(seq 50); do
        [[ -e "$HOME/ticker.tx2" ]] && break
        sleep 0.2
    done
    kill $pid
}
if [[ "${TEST_INSTALL_ON_DISPLAY:-}" ]]; then
    window_on_display "$TEST_INSTALL_ON_DISPLAY"
    exit
fi
if [[ "${TEST_INSTALL_DIALOG_ON_DISPLAY:-}" ]]; then
    dialog_on_display "$TEST_INSTALL_DIALOG_ON_DISPLAY"
    exit
fi

work=$(mktemp -d)
chmod 755 "$work"
package_installed_here=no
# A package installed here is purged in the end, whatever a failed check left of it.
cleanup() {
    if [[ $package_installed_here == yes ]]; then dpkg -P vellaro >/dev/null 2>&1; fi
    rm -rf "$work"
}
trap cleanup EXIT

passed=0
failed=0
skipped=0
# check DESCRIPTION COMMAND...: the command's output is shown only when it fails.
check() {
    local description=$1 log="$work/check.log"
    shift
    if "$@" >"$log" 2>&1; then
        echo "ok       $description"
        passed=$((passed + 1))
    else
        echo "FAILED   $description"
        sed 's/^/    /' "$log"
        failed=$((failed + 1))
    fi
}
skip() {
    echo "skipped  $1"
    skipped=$((skipped + 1))
}

# Every file an install puts under its prefix, and nothing else.
expected_files() {
    printf '%s\n' \
        bin/Vellaro \
        bin/vellaro-convert \
        share/applications/$id.desktop \
        share/doc/vellaro/changelog.gz \
        share/doc/vellaro/copyright \
        share/icons/hicolor/scalable/apps/$id.svg \
        share/man/man1/Vellaro.1.gz \
        share/man/man1/vellaro-convert.1.gz \
        share/metainfo/$id.metainfo.xml
    for size in 16 22 24 32 48 64 128 256; do
        echo "share/icons/hicolor/${size}x${size}/apps/$id.png"
    done
}
files_under() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort); }
same_files() { diff <(expected_files | LC_ALL=C sort) <(files_under "$1"); }

dest="$work/dest"
usr="$dest/usr"

install_into_destdir() { DESTDIR="$dest" cmake --install "$build" --prefix /usr; }
check "cmake --install into a DESTDIR" install_into_destdir
check "the install holds every file and nothing else" same_files "$usr"

# --- vellaro-convert, run from folders other than the build's -------------------------
convert_examples() {
    local out="$work/converted" elsewhere="$work/elsewhere"
    mkdir -p "$out" "$elsewhere"
    cp "$root"/examples/*.txt "$elsewhere/"
    # Relative names from the inputs' own folder, each output beside its input.
    (cd "$elsewhere" && "$usr/bin/vellaro-convert" -y desc.txt quoted.txt ticker.txt) || return 1
    for name in desc quoted ticker; do
        cmp "$root/examples/expected/$name.tx2" "$elsewhere/$name.tx2" || return 1
    done
    # Absolute names from the root folder.
    for name in desc quoted ticker; do
        (cd / && "$usr/bin/vellaro-convert" -o "$out/$name.tx2" "$root/examples/$name.txt") ||
            return 1
        cmp "$root/examples/expected/$name.tx2" "$out/$name.tx2" || return 1
    done
}
check "the installed vellaro-convert converts the examples to examples/expected/" convert_examples

# --- the manual pages -------------------------------------------------------------------
render_man() { MANWIDTH=${MANWIDTH:-80} man --warnings -E UTF-8 -l "$1" 2>"$work/man.err"; }
renders_cleanly() {
    render_man "$1" >/dev/null || return 1
    if [[ -s "$work/man.err" ]]; then cat "$work/man.err"; return 1; fi
}
check "man -l renders vellaro-convert.1 without warnings" \
    renders_cleanly "$usr/share/man/man1/vellaro-convert.1.gz"
check "man -l renders Vellaro.1 without warnings" renders_cleanly "$usr/share/man/man1/Vellaro.1.gz"

# The page says what --help says: each option, argument name and exit status, plus the
# three layouts and examples.
page_covers_help() {
    local help page missing=0
    help=$("$usr/bin/vellaro-convert" --help) || return 1
    # Wide enough that no word is broken at a line's end.
    page=$(MANWIDTH=250 render_man "$usr/share/man/man1/vellaro-convert.1.gz") || return 1
    # Each option of the help heads an item of OPZIONI.
    local options
    options=$(sed -n '/^OPZIONI$/,/^FORMATI$/p' <<<"$page" | grep -E '^ {7}-')
    for word in $(grep -oE -- '(^|[][ |,])--?[a-z][a-z-]*' <<<"$help" | sed 's/^[][ |,]//' |
        sort -u); do
        grep -qE -- "(^| )$word(,| |$)" <<<"$options" ||
            { echo "OPZIONI does not describe $word"; missing=1; }
    done
    for word in USCITA INGRESSO .tx2 ' - '; do
        grep -qF -- "$word" <<<"$page" || { echo "the page lacks $word"; missing=1; }
    done
    for heading in SINTESI OPZIONI FORMATI "STATO DI USCITA" ESEMPI; do
        grep -qx "$heading" <<<"$page" || { echo "the page lacks the section $heading"; missing=1; }
    done
    local statuses
    statuses=$(sed -n '/^STATO DI USCITA$/,/^[A-Z]/p' <<<"$page" | grep -oE '^ +[0-9]+ ' | tr -d ' ')
    [[ "$(echo $statuses)" == "0 1 2" ]] || { echo "exit statuses: $statuses"; missing=1; }
    for layout in '"Date' 'ticker' 'desc' '<ticker>,'; do
        sed -n '/^FORMATI$/,/^STATO DI USCITA$/p' <<<"$page" | grep -qF -- "$layout" ||
            { echo "the layouts lack $layout"; missing=1; }
    done
    sed -n '/^ESEMPI$/,/^[A-Z]/p' <<<"$page" | grep -q 'vellaro-convert .*\.txt' ||
        { echo "no example runs vellaro-convert"; missing=1; }
    return $missing
}
check "vellaro-convert.1 covers --help, the three layouts, exit statuses and examples" page_covers_help

# --- the menu entry and the icon --------------------------------------------------------
desktop="$usr/share/applications/$id.desktop"
check "desktop-file-validate passes the menu entry" desktop-file-validate "$desktop"
entry_is_right() {
    value() { sed -n "s/^$1=//p" "$desktop"; }
    [[ "$(value Name)" == "Vellaro" ]] || { echo "Name: $(value Name)"; return 1; }
    [[ "$(value Comment)" == "Converte file di quotazioni intraday in file di barre OHLC" ]] ||
        { echo "Comment: $(value Comment)"; return 1; }
    [[ "$(value Categories)" == "Office;Finance;" ]] || { echo "Categories"; return 1; }
    # Opened with a file ("Apri con"), the entry hands the program that file's name.
    local exec=$(value Exec)
    [[ -x "$usr/bin/${exec% %f}" ]] || { echo "Exec names no installed program"; return 1; }
    [[ "$exec" == *" %f" ]] || { echo "Exec takes no file: $exec"; return 1; }
    [[ ";$(value MimeType)" == *";text/plain;"* ]] || { echo "MimeType: $(value MimeType)"; return 1; }
    [[ "$(value Icon)" == "$id" ]] || { echo "Icon: $(value Icon)"; return 1; }
}
check "the entry's Name, Comment, Categories, Exec with a file, text MIME types and Icon" entry_is_right
icons_are_right() {
    local icons="$usr/share/icons/hicolor" size
    grep -q '<svg' "$icons/scalable/apps/$id.svg" || return 1
    cmp "$root/data/icons/$id.svg" "$icons/scalable/apps/$id.svg" || return 1
    for size in 16 22 24 32 48 64 128 256; do
        [[ "$(identify -format '%m %wx%h' "$icons/${size}x${size}/apps/$id.png")" == \
            "PNG ${size}x${size}" ]] || { echo "not a ${size}x${size} PNG"; return 1; }
    done
}
check "the icon: the SVG and a PNG of each size" icons_are_right

metainfo="$usr/share/metainfo/$id.metainfo.xml"
check "appstreamcli validate passes the metainfo" appstreamcli validate --no-net "$metainfo"
metainfo_is_right() {
    grep -qF "<summary>Converte le quotazioni intraday in barre OHLC</summary>" "$metainfo" &&
        grep -qE '<image>https://[^<]+\.png</image>' "$metainfo" &&
        grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"
}
check "the metainfo's Italian summary, screenshot and launchable entry" metainfo_is_right

# --- the installed window, on a virtual display ----------------------------------------
# run_window XDG_DATA_DIRS
run_window() {
    XDG_DATA_DIRS="$1" TEST_INSTALL_ON_DISPLAY="$usr" QT_QPA_PLATFORM=xcb \
        xvfb-run --auto-servernum --server-args="-screen 0 800x600x24" \
        bash "$0" "$build"
}
check "the installed window starts from / with its icon and a fixed frame with only a close box; a failure shows in \"Vellaro\"" \
    run_window "$usr/share:/usr/share"
# Without the system's hicolor theme (its index.theme) the icon theme finds nothing: the
# window then takes the icon installed beside the program.
check "the installed window has its icon on a system without the hicolor theme" \
    run_window "$usr/share"

# --- an install into a prefix the user cannot write -------------------------------------
# A folder's mode keeps the user out. As root the refused installs run without root's
# capabilities, so that the mode counts for them too; as root they still read the build
# folder wherever it is, which another user such as nobody may not reach.
if [[ $(id -u) -eq 0 ]]; then
    as_user() { setpriv --bounding-set -all --inh-caps -all -- "$@"; }
    next_install() { cmake --install "$build" --prefix "$1"; }
else
    as_user() { "$@"; }
    next_install() { chmod -R u+w "$1" && cmake --install "$build" --prefix "$1"; }
fi
give_to_user() { chmod -R u+w "$@"; }
keep_from_user() { mkdir -p "$1" && chmod 555 "$1"; }
install_as_user() { as_user cmake --install "$build" --prefix "$1"; }

refused_install_is_clean() {
    local prefix="$work/locked" marker="$work/marker"
    keep_from_user "$prefix"
    touch "$marker"
    if install_as_user "$prefix" 2>"$work/install.err"; then echo "it succeeded"; return 1; fi
    grep -q '^CMake Error' "$work/install.err" && grep -qF "$prefix/" "$work/install.err" ||
        { cat "$work/install.err"; return 1; }
    [[ -z "$(files_under "$prefix")" ]] || { echo "files left in the prefix"; return 1; }
    [[ -z "$(find "$build" -newer "$marker" -print -quit)" ]] ||
        { echo "the build folder changed:"; find "$build" -newer "$marker"; return 1; }
}
check "an install into an unwritable prefix fails with CMake's message, writing nothing" \
    refused_install_is_clean

# Stopped half-way by one folder the user cannot write, the install is finished by the next
# one, run as root (as with sudo) where this runs as root, with the same files as a clean
# install.
half_install_is_finished() {
    local prefix="$work/half"
    mkdir -p "$prefix"
    give_to_user "$prefix"
    keep_from_user "$prefix/share/man"
    if install_as_user "$prefix" 2>"$work/install.err"; then echo "it succeeded"; return 1; fi
    grep -q 'CMake Error' "$work/install.err" || { cat "$work/install.err"; return 1; }
    next_install "$prefix" || return 1
    same_files "$prefix" && diff -r "$usr" "$prefix"
}
check "an install stopped half-way is finished by the next one" half_install_is_finished

# The installed window's folder is the user's no more than /usr/bin is: its file dialogs
# start in the user's home.
dialogs_start_at_home() {
    local home="$work/home" status
    mkdir -p "$home"
    cp "$root/examples/ticker.txt" "$home/"
    chmod 555 "$usr/bin"
    HOME="$home" TEST_INSTALL_DIALOG_ON_DISPLAY="$usr" QT_QPA_PLATFORM=xcb \
        as_user xvfb-run --auto-servernum --server-args="-screen 0 800x600x24" \
        bash "$0" "$build"
    status=$?
    chmod 755 "$usr/bin"
    [[ $status -eq 0 ]] || return 1
    cmp "$root/examples/expected/ticker.tx2" "$home/ticker.tx2"
}
check "the installed window's open dialog starts in the home folder" dialogs_start_at_home

# --- the Debian package -------------------------------------------------------------------
package_info_is_right() {
    local info
    info=$(dpkg-deb --info "$package") || return 1
    local depends
    depends=$(sed -n 's/^ Depends: //p' <<<"$info")
    grep -qE "(^|, )qt6-translations-l10n(,|$)" <<<"$depends" ||
        { echo "Depends lacks qt6-translations-l10n: $depends"; return 1; }
    for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
        grep -qF ", $library (>= " <<<", $depends" ||
            { echo "Depends lacks $library: $depends"; return 1; }
    done
    for field in "Package: vellaro" "Version: $version" "Architecture: amd64" "Section: utils" \
        "Priority: optional" "Maintainer: " \
        "Description: convert intraday quote files into OHLC price bars" \
        " Vellaro reads a text file of intraday quotes" " Vellaro converte file di quotazioni"; do
        grep -qF -- " $field" <<<"$info" || { echo "no \"$field\" in:"; echo "$info"; return 1; }
    done
}
check "dpkg-deb --info: name, version, section, priority, maintainer, descriptions, Depends" \
    package_info_is_right

package_contents_are_right() {
    local listed
    listed=$(dpkg-deb --contents "$package" | awk '$1 !~ /^d/ {print $6}' |
        sed 's|^\./usr/||' | LC_ALL=C sort) || return 1
    diff <(expected_files | LC_ALL=C sort) <(echo "$listed")
}
check "dpkg-deb --contents: every installed file under /usr and nothing else" \
    package_contents_are_right

lintian_has_no_error() {
    lintian --pedantic --display-info "$package" >"$work/lintian.out" 2>&1
    local status=$?
    cat "$work/lintian.out"
    [[ $status -eq 0 ]] && ! grep -q '^E: ' "$work/lintian.out"
}
check "lintian reports no error on the package" lintian_has_no_error
grep -E '^[WE]: ' "$work/lintian.out" 2>/dev/null | sed 's/^/    lintian: /'

# Installs the package, runs its programs from /usr/bin and removes it again: no file of
# the package may be left behind. Only as root, and only where it is not installed already.
installed_package_works_and_goes() {
    local files
    files=$(dpkg-deb --contents "$package" | awk '$1 !~ /^d/ {print substr($6, 2)}')
    DEBIAN_FRONTEND=noninteractive dpkg -i "$package" || return 1
    package_installed_here=yes
    local out="$work/from-package.tx2"
    (cd / && /usr/bin/vellaro-convert -o "$out" "$root/examples/ticker.txt") &&
        cmp "$root/examples/expected/ticker.tx2" "$out" || return 1
    [[ "$(man -w vellaro-convert)" == /usr/share/man/man1/vellaro-convert.1.gz ]] ||
        { echo "man does not find vellaro-convert"; return 1; }
    dpkg -r vellaro || return 1
    local left=0 file
    for file in $files /usr/share/doc/vellaro; do
        [[ -e "$file" ]] && { echo "left behind: $file"; left=1; }
    done
    return $left
}
if [[ $(id -u) -ne 0 ]]; then
    skip "dpkg -i and dpkg -r of the package: needs root"
elif dpkg-query -W -f='${Status}' vellaro 2>/dev/null | grep -q 'ok installed'; then
    skip "dpkg -i and dpkg -r of the package: vellaro is installed here already"
else
    check "dpkg -i installs a working package and dpkg -r removes every file of it" \
        installed_package_works_and_goes
fi

echo "test-install: $passed passed, $failed failed, $skipped skipped"
[[ $failed -eq 0 ]]
