#!/bin/bash
# Two builds side by side: the time to the preview's page 1, as `r5-shot preview`'s wall time
# minus `r5-host --check`'s on the same settings (the logon and start-up both pay), and the
# time from the click that r5-shot prints; every alternating run is printed. Figures only.
#   bench/first_page_side_by_side.sh OLD_BUILD NEW_BUILD DATE LINE SETTINGS... [-- RUNS]
# A build is a folder with bin/r5-shot, bin/r5-host and lib/libr5rastreabilidade.so. The role
# password is taken from KORVA_ROLE_PASSWORD.
set -euo pipefail
source "$(dirname "$0")/side_by_side_common.sh"
side_by_side_args "$@"

wall() { /usr/bin/time -o "$work/time" -f "%e" "$@" >"$work/out" 2>&1 && cat "$work/time"; }

printf '%-12s %-5s %8s %8s %10s %16s\n' day build "check s" "shot s" "page 1 s" "from click (ms)"
for s in "${settings[@]}"; do
    day=$(basename "$(dirname "$s")")
    for ((i = 0; i < runs; ++i)); do
        for b in old new; do
            build=$old
            [[ $b == new ]] && build=$new
            check=$(wall "$build/bin/r5-host" --settings "$s" --check)
            shot=$(wall "$build/bin/r5-shot" preview --settings "$s" --date "$date" \
                --line "$line" --out "$work/shot.png")
            click=$(sed -nE 's/.* shown ([0-9]+) ms after the click/\1/p' "$work/out")
            awk -v d="$day" -v b="$b" -v c="$check" -v s="$shot" -v k="$click" \
                'BEGIN { printf "%-12s %-5s %8s %8s %10.2f %16s\n", d, b, c, s, s - c, k }'
        done
    done
done
