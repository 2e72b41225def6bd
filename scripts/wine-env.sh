# Sourced: `wine_env WIDTH PREFIX` exports what a headless Wine run of WIDTH-bit (32 or 64)
# programs needs, in a prefix of that width only. Each width calls its own loader and
# server directly: /usr/bin/wine would take the 32-bit loader whenever wine32 is installed.
wine_env() {
    local width=$1 prefix=$2
    unset DISPLAY WAYLAND_DISPLAY
    export WINEPREFIX=$prefix
    export WINEDEBUG=-all
    # No Mono or Gecko: console programs need neither, and nothing may be downloaded.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if [[ $width == 32 ]]; then
        export WINEARCH=win32 WINELOADER=/usr/lib/wine/wine WINESERVER=/usr/lib/wine/wineserver32
    else
        export WINEARCH=win64 WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
    fi
}
