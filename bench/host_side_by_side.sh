#!/bin/bash
# Two builds of r5-host side by side on the same days: wall time and peak memory of
# `r5-host --pdf`, best of N alternating runs, the peak after logon (sampled), the PDF's size
# and whether the PDFs' text is the same (emission time aside). Figures only; nothing is asserted.
#   bench/host_side_by_side.sh OLD_BUILD NEW_BUILD DATE LINE SETTINGS... [-- RUNS]
# A build is a folder with bin/r5-host and lib/libr5rastreabilidade.so. The role password is
# taken from KORVA_ROLE_PASSWORD, as r5-host takes it.
set -euo pipefail
source "$(dirname "$0")/side_by_side_common.sh"
side_by_side_args "$@"

# One run: prints "wall_s peak_kb after_logon_kb".
run_once() {
    local build=$1 settings=$2 pdf=$3
    sample_peaks "$build/bin/r5-host" --settings "$settings" --pdf "$pdf" --date "$date" \
        --line "$line"
}

printf '%-28s %-5s %10s %12s %18s %12s %s\n' day build "wall best" "peak (KB)" "after logon (KB)" \
    "PDF (bytes)" "text"
for s in "${settings[@]}"; do
    day=$(basename "$(dirname "$s")")
    declare -A best=() peak=() after=()
    for ((i = 0; i < runs; ++i)); do
        for b in old new; do
            build=$old
            [[ $b == new ]] && build=$new
            read -r wall kb rep < <(run_once "$build" "$s" "$work/$b.pdf")
            if [[ -z ${best[$b]:-} ]] || awk "BEGIN{exit !($wall < ${best[$b]})}"; then
                best[$b]=$wall
            fi
            ((${peak[$b]:-0} < kb)) && peak[$b]=$kb
            ((${after[$b]:-0} < rep)) && after[$b]=$rep
        done
    done
    for b in old new; do
        pdftotext -layout "$work/$b.pdf" - |
            sed -E 's|Emissão: +[0-9/]+ [0-9:]+|Emissão: -|' >"$work/$b.txt"
    done
    same=differs
    cmp -s "$work/old.txt" "$work/new.txt" && same=identical
    for b in old new; do
        printf '%-28s %-5s %9ss %12s %18s %12s %s\n' "$day" "$b" "${best[$b]}" "${peak[$b]}" \
            "${after[$b]}" "$(stat -c %s "$work/$b.pdf")" "$same"
    done
    unset best peak after
done
