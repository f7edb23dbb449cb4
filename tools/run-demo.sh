#!/usr/bin/env bash
# Creates the demo database under BUILD/demo and runs the main job on it.
# The role password is a deployment setting: generated once for the demo, kept in
# BUILD/demo/role-password (readable by its owner only) and handed to the programs
# through the environment, as a deployment would.
set -euo pipefail
BUILD=${1:-build}
DEMO=$BUILD/demo
BIN=$BUILD/bin
umask 077
mkdir -p "$DEMO"
chmod 700 "$DEMO"
# Qt wants a private runtime folder; give it one when the session has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$DEMO/runtime
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
fi

if [ ! -s "$DEMO/role-password" ]; then
    # 29 upper-case letters and digits, a letter first (the server reads it as a name).
    # tr stops on SIGPIPE once head has its characters; that is expected.
    {
        (LC_ALL=C tr -dc 'A-Z' </dev/urandom 2>/dev/null || true) | head -c 1
        (LC_ALL=C tr -dc 'A-Z0-9' </dev/urandom 2>/dev/null || true) | head -c 28
    } >"$DEMO/role-password"
fi
KORVA_ROLE_PASSWORD=$(cat "$DEMO/role-password")
export KORVA_ROLE_PASSWORD

DEMO_DATE=${DEMO_DATE:-$(date +%F)}
rm -rf "$DEMO/db"
"$BIN/korva-db" create --path "$DEMO/db" --demo --days 3 --date "$DEMO_DATE"
"$BIN/korva-db" summary --path "$DEMO/db"

SETTINGS=$DEMO/db/settings.txt
if [ -x "$BIN/r5-host" ]; then
    "$BIN/r5-host" --settings "$SETTINGS" --check
fi

# The report of the demo's last day on the default company's first line, to a PDF.
if [ -x "$BIN/r5-host" ]; then
    DEMO_LINE=${DEMO_LINE:-101}
    "$BIN/r5-host" --settings "$SETTINGS" --pdf "$DEMO/R5-demo.pdf" \
        --date "$DEMO_DATE" --line "$DEMO_LINE"
    echo "Demo report: $DEMO/R5-demo.pdf (line $DEMO_LINE, $DEMO_DATE)"
fi

# With a display, the report window over the demo database (modal; close it to finish).
if [ -n "${DISPLAY:-}" ] && [ -x "$BIN/r5-host" ]; then
    echo "Opening the report window (date $DEMO_DATE); close it to finish."
    "$BIN/r5-host" --settings "$SETTINGS"
fi
