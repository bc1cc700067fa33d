#!/usr/bin/env bash
# Makes docs/screenshot.png, the README's picture: the real program on a
# private X display with openbox, Run pressed with the default fields,
# captured once the plot has ended. Pixels as drawn, not scaled: the screen
# is just small enough that the 500 steps of the default region leave no
# pixel row or column of the picture unpainted (client area 664x498 below
# openbox's title bar).
#   scripts/screenshot.sh [BUILD_DIR]     (default: build; built if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=docs/screenshot.png

if [[ ! -x $build/app/quarvel ]]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --parallel "$(nproc)" --target quarvel
fi

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to fd 3.
Xvfb -displayfd 3 -nolisten tcp -screen 0 664x517x24 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.05
done
export DISPLAY=:$(cat "$work/display")

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done

QT_QPA_PLATFORM=xcb "$build/app/quarvel" >"$work/quarvel.log" 2>&1 &
pids+=($!)
params=$(timeout 10 xdotool search --sync --onlyvisible --name '^Quarvel$' | head -1)
xdotool windowactivate --sync "$params"
sleep 0.1
xdotool key alt+r
timeout 10 xdotool search --sync --onlyvisible --name '^Quarvel Display$' >/dev/null

# The plot has ended when the screen stops changing.
previous=""
for _ in $(seq 60); do
    sleep 0.5
    import -window root "$work/shot.png"
    current=$(convert "$work/shot.png" rgb:- | md5sum)
    [[ $current == "$previous" ]] && break
    previous=$current
done
[[ $current == "$previous" ]] || { echo "the screen did not settle" >&2; exit 1; }

mkdir -p docs
convert "$work/shot.png" -strip -define png:compression-level=9 "$out"
echo "wrote $out ($(stat -c %s "$out") bytes)"
