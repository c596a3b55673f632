#!/usr/bin/env bash
# run.sh [TARGET...] -- runs each libFuzzer target of the fuzz build (build/fuzz)
# for FUZZ_SECONDS (default 180) with FUZZ_JOBS workers (default 1), one target
# after another, then keeps the inputs that reach new code: they are merged into
# fuzz/corpus/TARGET (libFuzzer has already minimised them; none is over the
# target's length limit). With no TARGET, all seven run.
#
# Work corpora, logs and any crash, leak, timeout or out-of-memory input stay in
# build/PRESET/run/TARGET. Prints executions and findings per target; exits 1 when
# anything was found. A run of over 2 s on one input counts as a hang.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# FUZZ_PRESET=fuzz32 runs the 32-bit build (the word size of the shipped engine).
preset=${FUZZ_PRESET:-fuzz}
bin=$root/build/$preset/bin
seconds=${FUZZ_SECONDS:-180}
jobs=${FUZZ_JOBS:-1}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(decompress roundtrip detect header blocks stream trailer)

# Inputs longer than the driver reads add nothing to the header target; the others
# stay small so that each run is quick.
max_len() {
    case $1 in
        header) echo 10240 ;;
        blocks | stream | trailer) echo 512 ;;
        *) echo 4096 ;;
    esac
}

found_any=0
for t in "${targets[@]}"; do
    program=$bin/fuzz_$t
    [ -x "$program" ] || { echo "fuzz: $program missing: cmake --build --preset $preset" >&2; exit 2; }
    work=$root/build/$preset/run/$t
    mkdir -p "$work/corpus" "$work/findings" "$work/logs"
    rm -f "$work"/logs/*.log
    (
        cd "$work/logs"
        # -jobs with -workers: each worker writes fuzz-N.log here and its final stats.
        "$program" "$work/corpus" "$root/fuzz/corpus/$t" \
            -max_total_time="$seconds" -timeout=2 -rss_limit_mb=2048 \
            -max_len="$(max_len "$t")" -print_final_stats=1 \
            -artifact_prefix="$work/findings/" \
            -jobs="$jobs" -workers="$jobs" >"$work/logs/main.log" 2>&1 || true
    )
    # Single-job runs log to main.log, several jobs to fuzz-N.log each.
    execs=$(cat "$work"/logs/*.log | sed -n 's/^stat::number_of_executed_units: *//p' |
            awk '{s += $1} END {print s + 0}')
    findings=$(find "$work/findings" -type f | wc -l)
    before=$(ls "$root/fuzz/corpus/$t" | wc -l)
    "$program" -merge=1 -max_len="$(max_len "$t")" "$root/fuzz/corpus/$t" "$work/corpus" \
        >"$work/logs/merge.log" 2>&1 || true
    after=$(ls "$root/fuzz/corpus/$t" | wc -l)
    echo "fuzz $t: $execs executions (up to ${seconds}s x $jobs), $findings finding(s)," \
         "corpus $before -> $after"
    if [ "$findings" -gt 0 ]; then
        found_any=1
        find "$work/findings" -type f | sed 's/^/    /'
    fi
done
exit $found_any
