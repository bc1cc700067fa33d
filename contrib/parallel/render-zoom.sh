#!/bin/bash
# A zoom's frames on several hosts through GNU parallel over ssh, one part
# a job:
#
#   contrib/parallel/render-zoom.sh PARTS DIR --deep --centre RE IM \
#       --extent E0 --to-extent E1 --frames K --size WxH --iterations N
#
# with the hosts given as GNU parallel takes them, for instance
#   PARALLEL='--sshlogin 4/node1,4/node2 --sshdelay 0.1' contrib/parallel/...
# or --sshloginfile (see man parallel). DIR must be the same shared folder
# on every host, and QUARVEL the program's path there (default: quarvel on
# the PATH). A part that fails is retried once; the run again renders only
# what is missing.
set -euo pipefail
if [[ $# -lt 3 ]]; then
    echo "usage: $0 PARTS DIR ZOOM-OPTIONS..." >&2
    exit 2
fi
parts=$1
folder=$2
shift 2
# -q quotes every word for the remote shell; {} is the part.
seq 1 "$parts" |
    parallel --retries 2 --halt now,fail=1 -q \
        "${QUARVEL:-quarvel}" --render-zoom "$folder" "$@" --part "{}/$parts"
