# Shared by the distributed tests: a folder of the test's own, removed at
# the end, the processes it started ended by their recorded pids, a free
# port, and the frames of a zoom compared with a single run's.
# Sourced; sets STATE and the functions below.

set -euo pipefail

STATE=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-distributed.XXXXXX")
STARTED=()  # pids of the daemons this test started

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cleanup() {
    local pid
    for pid in "${STARTED[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${STARTED[@]}"; do
        # Up to 5 s for each to go, then it is killed.
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
    done
    rm -rf "$STATE"
}
trap cleanup EXIT

# A TCP port on 127.0.0.1 that nothing listens on now.
free_port() {
    python3 - <<'PY'
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()
PY
}

# Waits up to $2 tenths of a second for the command $1 to succeed.
wait_for() {
    local tries=$2
    while ! eval "$1" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [[ $tries -gt 0 ]] || return 1
        sleep 0.1
    done
}

# The test zoom, small: its arguments without --render-zoom DIR and --part.
ZOOM_ARGS=(--deep --centre -0.743643887037151 0.131825904205330 --extent 4 --to-extent 1e-10
           --frames 6 --size 64x48 --iterations 1000)

# The same frames and table in both folders, byte for byte.
same_frames() {
    local a=$1 b=$2 k name
    for k in 0 1 2 3 4 5; do
        name=$(printf 'frame-%05d.png' "$k")
        [[ -f $b/$name ]] || fail "$b/$name is missing"
        cmp -s "$a/$name" "$b/$name" || fail "$b/$name differs from the single run's"
    done
    cmp -s "$a/frames.tsv" "$b/frames.tsv" || fail "$b/frames.tsv differs from the single run's"
    [[ $(ls "$b" | wc -l) -eq 7 ]] || fail "$b holds more than the frames and the table: $(ls -A "$b")"
}
