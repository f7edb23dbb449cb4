#!/usr/bin/env bash
# Creates the demo database under BUILD/demo and runs the main job on it.
set -euo pipefail
BUILD=${1:-build}
DEMO=$BUILD/demo
mkdir -p "$DEMO"
chmod 700 "$DEMO"
echo "demo: not yet available"
