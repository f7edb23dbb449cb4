#!/usr/bin/env bash
# Installs the Debian packages the project needs, or prints the apt-get line
# when not run as root.
set -euo pipefail
PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev libgl-dev libcups2-dev
          libsqlite3-dev libsodium-dev libdeflate-dev libharfbuzz-dev
          libgtest-dev poppler-utils fonts-liberation
          xvfb xauth clang-format python3 postgresql-15 postgresql-15-orafce libpq-dev
          clang libxlsxwriter-dev unzip)
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    if [ "${1:-}" = "--update" ] || [ ! -d /var/lib/apt/lists ] || [ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v lock)" ]; then
        apt-get update -qq
    fi
    apt-get install -y -qq --no-install-recommends "${missing[@]}" || { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; }
else
    echo "Missing packages. Run as root:" >&2
    echo "  apt-get install -y ${missing[*]}" >&2
    exit 1
fi
