# Sourced by the side-by-side scripts.
# side_by_side_args OLD_BUILD NEW_BUILD DATE LINE SETTINGS... [-- RUNS]: sets old, new, date,
# line, settings (an array) and runs (3 unless given), and work, a folder removed on exit.
side_by_side_args() {
    old=$1 new=$2 date=$3 line=$4
    shift 4
    runs=3
    settings=()
    while (($#)); do
        if [[ $1 == -- ]]; then runs=$2; break; fi
        settings+=("$1")
        shift
    done
    export QT_QPA_PLATFORM=offscreen
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
}

# sample_peaks CMD...: runs CMD under /usr/bin/time and prints "wall_s peak_kb after_logon_kb";
# CMD's output goes to $SAMPLED_OUTPUT (default /dev/null). The logon hashes two passwords
# (the user's and the role's), each taking 64 MB for a moment; the peak after logon is the
# highest resident size sampled every 10 ms after the last such drop of the first 1.5 s.
sample_peaks() {
    local times
    times=$(mktemp)
    /usr/bin/time -o "$times" -f "%e %M" "$@" >"${SAMPLED_OUTPUT:-/dev/null}" 2>&1 &
    local timer=$! name pid="" top=0 after=0 rss start
    name=$(basename "$1")
    start=$(date +%s%N)
    while kill -0 "$timer" 2>/dev/null; do
        [[ -z $pid ]] && pid=$(pgrep -P "$timer" -x "$name" || true)
        if [[ -n $pid ]] && rss=$(awk '/VmRSS/{print $2}' "/proc/$pid/status" 2>/dev/null); then
            ((rss > top)) && top=$rss
            if ((top - rss > 40000 && $(date +%s%N) - start < 1500000000)); then
                top=$rss after=$rss
            fi
            ((rss > after)) && after=$rss
        fi
        sleep 0.01
    done
    wait "$timer"
    echo "$(cat "$times") $after"
    rm -f "$times"
}
