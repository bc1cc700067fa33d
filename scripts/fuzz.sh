#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, no Qt) and runs each for the given
# number of seconds (default 30), all at once. New inputs go to
# build-fuzz/corpus/, inputs that break a property to build-fuzz/artifacts/.
# Usage: scripts/fuzz.sh [seconds]   (build directory: $QUARVEL_FUZZ_BUILD, default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=${QUARVEL_FUZZ_BUILD:-build-fuzz}

cmake -S . -B "$build" -DQUARVEL_BUILD_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEL_WERROR=ON >/dev/null
targets=(conversions plotregion plotregion_large commandline gradients)
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"

pids=()
for target in "${targets[@]}"; do
    mkdir -p "$build/corpus/$target" "$build/artifacts"
    seeds=("tests/fuzz/corpus/$target")
    # The large-grid mode starts from the plot seeds as well.
    if [[ $target == plotregion_large ]]; then
        seeds+=(tests/fuzz/corpus/plotregion)
    fi
    "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -dict=tests/fuzz/numbers.dict -artifact_prefix="$build/artifacts/$target-" \
        "$build/corpus/$target" "${seeds[@]}" >"$build/fuzz-$target.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then
        echo "fuzz_$target: $(grep -E '^Done [0-9]+ runs' "$build/fuzz-$target.log" | tail -1)"
    else
        echo "fuzz_$target FAILED; the end of its log ($build/fuzz-$target.log):" >&2
        tail -n 40 "$build/fuzz-$target.log" >&2
        status=1
    fi
done
exit "$status"
