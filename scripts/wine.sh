# Wine for the tests of the Windows build: one prefix inside the build tree,
# made once and shared by every run, and one wineserver that serves them all
# (starting a server and Wine's services costs about half a second; a run
# against a running one takes a few hundredths). Sourced by scripts/wine-run
# and scripts/test.
#
# ORVEN_WINE_PREFIX overrides the prefix (default build/wine); the user's own
# WINEPREFIX is never used.

orven_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="${ORVEN_WINE_PREFIX:-$orven_root/build/wine}"
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs, no menu entries, no windows at all.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
# Wine decodes arguments, variables and file names in the locale's character
# set: in the C locale every byte above 127 would lose its top bit.
export LC_ALL=C.UTF-8
# Debian 12 keeps the 64-bit loader and server here (package wine64).
WINE_LOADER=(/usr/lib/wine/wine64)
WINE_SERVER=/usr/lib/wine/wineserver64
# Debian's Wine has no preloader to hold the fixed addresses of a Windows
# process free, so now and then the randomised layout of the loader takes
# one and the program ends with 1 before it starts ("failed to map the
# shared user data", silent with WINEDEBUG=-all): one run in a few thousand.
# Wine's processes run without that randomisation where the system lets us.
if setarch -R true >/dev/null 2>&1; then WINE_LOADER=(setarch -R "${WINE_LOADER[@]}"); fi

# Runs a command without libfaketime: the prefix and the server are shared
# by runs with and without a fixed date.
wine_untimed() { env -u LD_PRELOAD -u FAKETIME -u FAKETIME_DONT_FAKE_MONOTONIC "$@"; }

# Creates the prefix unless it is ready; several runs may ask at once.
wine_prefix_ready() {
  [ -e "$WINEPREFIX/.orven-ready" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    [ -e "$WINEPREFIX/.orven-ready" ] && exit 0
    rm -rf "$WINEPREFIX"
    if ! wine_untimed "${WINE_LOADER[@]}" wineboot -i </dev/null >/dev/null 2>&1 9>&-; then
      echo "wine: cannot create the prefix $WINEPREFIX" >&2
      exit 1
    fi
    # The registry is on disk once the server of the boot has ended.
    wine_untimed "$WINE_SERVER" -w 9>&-
    touch "$WINEPREFIX/.orven-ready"
  ) 9>"$WINEPREFIX.lock"
}

# Starts the prefix's wineserver unless one is running: persistent for $1
# seconds after the last program ends, for good when $1 is empty. The first
# program it serves starts Wine's services, which live as long as the server
# and keep that program's standard streams: a program run here first with
# none lets no test's output pipe stay open (ctest waits for those to close).
wine_server_start() {
  (
    flock 9
    # Neither may keep the lock: the server and the services outlive this.
    if wine_untimed "$WINE_SERVER" "-p$1" </dev/null >/dev/null 2>&1 9>&-; then
      wine_untimed "${WINE_LOADER[@]}" cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 9>&-
    fi
    true
  ) 9>"$WINEPREFIX.lock"
}

wine_server_stop() { wine_untimed "$WINE_SERVER" -k >/dev/null 2>&1 || true; }
