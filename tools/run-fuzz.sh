#!/usr/bin/env bash
# Runs libFuzzer targets of a build folder configured with -DR5_SANITIZE=ON -DR5_FUZZ=ON,
# one after the other, each for a bounded time from its seed corpus in fuzz/corpus/<target>.
#   tools/run-fuzz.sh TARGET|all SECONDS [BUILD_DIR]      (BUILD_DIR: build-asan)
# New inputs go to a scratch folder. An input that fails is kept as
# BUILD_DIR/fuzz-failures/<target>-crash-* (or -leak-, -timeout-, -oom-), its log beside it,
# and the script exits non-zero.
set -euo pipefail
which=${1:?"target name or all"}
seconds=${2:?"seconds per target"}
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${3:-$here/build-asan}" && pwd)
all=(fuzz_settings fuzz_sql_rewrite fuzz_logo fuzz_layout fuzz_num_edit fuzz_lookup_search)
if [ "$which" = all ]; then targets=("${all[@]}"); else targets=("$which"); fi
failures=$build/fuzz-failures
mkdir -p "$failures"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS=suppressions=$here/tools/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
    [ -x "$build/fuzz/$t" ] || { echo "fuzz: no $build/fuzz/$t (build target fuzz_all)" >&2; exit 2; }
    mkdir -p "$scratch/$t"
    echo "fuzz: $t for ${seconds}s"
    if ! "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$failures/$t-" \
        "$scratch/$t" "$here/fuzz/corpus/$t" 2> "$scratch/$t.log"; then
        cp "$scratch/$t.log" "$failures/$t.log"
        tail -n 60 "$scratch/$t.log"
        echo "fuzz: $t failed; input and log in $failures" >&2
        exit 1
    fi
    grep -E "^stat::number_of_executed_units|^Done [0-9]+ runs" "$scratch/$t.log" | tail -n 2
done
