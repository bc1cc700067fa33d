#!/bin/bash
# A zoom's frames as a Slurm job array, one array task per part:
#
#   sbatch --array=0-$((P - 1)) contrib/slurm/render-zoom.sbatch DIR \
#       --deep --centre RE IM --extent E0 --to-extent E1 --frames K \
#       --size WxH --iterations N
#
# Task i renders part i+1 of P (P is the array's size) into DIR, which
# every node must see (a shared folder). A task that fails or is cut short
# is run again as it is: frames already in DIR are kept. QUARVEL names the
# program when it is not on the nodes' PATH.
#SBATCH --job-name=quarvel-zoom
#SBATCH --cpus-per-task=1
set -euo pipefail
: "${SLURM_ARRAY_TASK_ID:?submit with sbatch --array=0-(P-1)}"
parts=${SLURM_ARRAY_TASK_COUNT:?}
exec "${QUARVEL:-quarvel}" --render-zoom "$@" --part "$((SLURM_ARRAY_TASK_ID + 1))/$parts"
