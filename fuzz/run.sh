#!/usr/bin/env bash
# run.sh [TARGET...] -- runs libFuzzer targets of the fuzz build (build/fuzz), one
# after another, with FUZZ_JOBS workers (default 1), then keeps the inputs that reach
# new code: they are merged into fuzz/corpus/TARGET (libFuzzer has already minimised
# them; none is over the target's length limit). With no TARGET, all seven run.
#
# Time: FUZZ_SECONDS (default 180) for each target, pooled and shared out by the
# weights below, so that the run as a whole takes what it would with the same time
# for each; one target alone gets FUZZ_SECONDS.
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
[ ${#targets[@]} -gt 0 ] || targets=(decompress roundtrip detect header blocks stream trailer library)

# Inputs longer than the driver reads add nothing to the header target; the others
# stay small so that each run is quick.
max_len() {
    case $1 in
        header) echo 10240 ;;
        blocks | stream | trailer) echo 512 ;;
        *) echo 4096 ;;
    esac
}

# Shares of the pooled time, in quarters of FUZZ_SECONDS (four is an even share; the
# seven add up to 28). The targets whose corpora still grow take the larger shares.
# Measured: 180 s each on one job from the committed corpora: blocks 311 -> 364
#   inputs, 15 of them found in the second half; roundtrip 129 -> 134, two in the
#   second half; decompress 148 -> 160, all in the first; stream, trailer, header
#   and detect found none.
weight() {
    case $1 in
        blocks) echo 10 ;;
        decompress | roundtrip) echo 5 ;;
        *) echo 2 ;;
    esac
}

total_weight=0
for t in "${targets[@]}"; do total_weight=$((total_weight + $(weight "$t"))); done
pooled=$((seconds * ${#targets[@]}))

found_any=0
for t in "${targets[@]}"; do
    program=$bin/fuzz_$t
    [ -x "$program" ] || { echo "fuzz: $program missing: cmake --build --preset $preset" >&2; exit 2; }
    share=$((pooled * $(weight "$t") / total_weight))
    [ "$share" -ge 1 ] || share=1
    work=$root/build/$preset/run/$t
    mkdir -p "$work/corpus" "$work/findings" "$work/logs"
    rm -f "$work"/logs/*.log
    (
        cd "$work/logs"
        # -jobs with -workers: each worker writes fuzz-N.log here and its final stats.
        "$program" "$work/corpus" "$root/fuzz/corpus/$t" \
            -max_total_time="$share" -timeout=2 -rss_limit_mb=2048 \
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
    echo "fuzz $t: $execs executions (up to ${share}s x $jobs), $findings finding(s)," \
         "corpus $before -> $after"
    if [ "$findings" -gt 0 ]; then
        found_any=1
        find "$work/findings" -type f | sed 's/^/    /'
    fi
done
exit $found_any
