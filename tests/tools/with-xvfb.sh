#!/usr/bin/env bash
# Runs a test program on a private Xvfb server with GLX (Mesa's software OpenGL) and stops the server
# on every way out. The server is named in TESSALINES_TEST_DISPLAY, which the test entry
# (tests/TestMain.cpp) turns into DISPLAY once it has put every variable of the user's session
# aside. Exits 77, which ctest reports as skipped, when there is no Xvfb or it cannot start, so a
# machine without one says so instead of passing.
set -euo pipefail
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "SKIPPED: Xvfb is not installed (tools/install-deps.sh --test installs it)" >&2
    exit 77
fi
dir=$(mktemp -d)
# Xvfb picks a free display itself and writes its number once it accepts connections.
Xvfb -displayfd 3 -screen 0 1280x720x24 +extension GLX -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
server=$!
cleanup() {
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
# No deadline of our own: Xvfb either writes its number or exits, however busy the machine is.
while [ ! -s "$dir/display" ] && kill -0 "$server" 2>/dev/null; do sleep 0.05; done
if [ ! -s "$dir/display" ]; then
    echo "SKIPPED: Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 77
fi
TESSALINES_TEST_DISPLAY=":$(head -n 1 "$dir/display")" "$@"
