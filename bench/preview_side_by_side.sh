#!/bin/bash
# Two builds of r5-shot side by side on the same days: the preview of the whole day with its
# last page shown (peak resident memory, and the peak after logon, sampled) and the time from
# the click until page 1 is shown, best of N alternating runs. Figures only; nothing is asserted.
#   bench/preview_side_by_side.sh OLD_BUILD NEW_BUILD DATE LINE SETTINGS... [-- RUNS]
# A build is a folder with bin/r5-shot. The role password is taken from KORVA_ROLE_PASSWORD.
set -euo pipefail
source "$(dirname "$0")/side_by_side_common.sh"
side_by_side_args "$@"

# One run showing `page` (a page past the end waits for every page and shows the last):
# prints "ms_until_shown peak_kb after_logon_kb".
run_once() {
    local build=$1 settings=$2 page=$3 wall kb after
    read -r wall kb after < <(SAMPLED_OUTPUT=$work/out sample_peaks "$build/bin/r5-shot" \
        preview --settings "$settings" --date "$date" --line "$line" --page "$page" \
        --out "$work/shot.png")
    echo "$(sed -nE 's/.* shown ([0-9]+) ms after the click/\1/p' "$work/out") $kb $after"
}

printf '%-28s %-5s %16s %20s %24s\n' day build "page 1 shown (ms)" "last page: peak (KB)" \
    "last page: after logon (KB)"
for s in "${settings[@]}"; do
    day=$(basename "$(dirname "$s")")
    declare -A first=() peak=() after=()
    for ((i = 0; i < runs; ++i)); do
        for b in old new; do
            build=$old
            [[ $b == new ]] && build=$new
            read -r ms _ _ < <(run_once "$build" "$s" 1)
            ((${first[$b]:-999999} > ms)) && first[$b]=$ms
            read -r _ kb rep < <(run_once "$build" "$s" 99999)
            ((${peak[$b]:-0} < kb)) && peak[$b]=$kb
            ((${after[$b]:-0} < rep)) && after[$b]=$rep
        done
    done
    for b in old new; do
        printf '%-28s %-5s %16s %20s %24s\n' "$day" "$b" "${first[$b]}" "${peak[$b]}" \
            "${after[$b]}"
    done
    unset first peak after
done
