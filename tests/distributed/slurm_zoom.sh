#!/bin/bash
# A zoom's frames through a real single-node Slurm cluster of the test's
# own (munge, slurmctld and slurmd from Debian, their keys, sockets, state
# and ports in the test's folder): three array tasks of
# contrib/slurm/render-zoom.sbatch, compared with a single run.
# Usage: slurm_zoom.sh QUARVEL SOURCE_DIR

QUARVEL=$(realpath "$1")
SOURCE=$2
source "$SOURCE/tests/distributed/common.sh"

for program in munged mungekey slurmctld slurmd sbatch squeue sacct; do
    command -v "$program" >/dev/null ||
        [[ $program == sacct ]] ||
        fail "$program is missing: install slurm-wlm and munge (scripts/setup.sh)"
done

user=$(id -un)
mkdir -p "$STATE"/{munge,slurmctld,slurmd,log,frames}
chmod 700 "$STATE/munge"

# munge with a key and a socket of its own.
mungekey --create --keyfile="$STATE/munge/munge.key" --force
chmod 400 "$STATE/munge/munge.key"
munged --key-file="$STATE/munge/munge.key" --socket="$STATE/munge/socket" \
    --pid-file="$STATE/munge/munged.pid" --log-file="$STATE/log/munged.log" \
    --seed-file="$STATE/munge/seed" --force ||
    fail "munged did not start: $(cat "$STATE/log/munged.log" 2>/dev/null)"
wait_for "test -s '$STATE/munge/munged.pid'" 50 || fail "munged wrote no pid file"
STARTED+=("$(cat "$STATE/munge/munged.pid")")

node=$(hostname -s)
cpus=$(nproc)
ctld_port=$(free_port)
slurmd_port=$(free_port)
cat > "$STATE/slurm.conf" <<CONF
ClusterName=quarveltest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$STATE/munge/socket
StateSaveLocation=$STATE/slurmctld
SlurmdSpoolDir=$STATE/slurmd
SlurmctldPidFile=$STATE/slurmctld.pid
SlurmdPidFile=$STATE/slurmd.pid
SlurmctldLogFile=$STATE/log/slurmctld.log
SlurmdLogFile=$STATE/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
SlurmdTimeout=30
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$STATE/slurm.conf

slurmctld -f "$SLURM_CONF" -L "$STATE/log/slurmctld.log" ||
    fail "slurmctld did not start: $(tail -5 "$STATE/log/slurmctld.log" 2>/dev/null)"
wait_for "test -s '$STATE/slurmctld.pid'" 50 || fail "slurmctld wrote no pid file"
STARTED+=("$(cat "$STATE/slurmctld.pid")")
slurmd -f "$SLURM_CONF" -N "$node" -L "$STATE/log/slurmd.log" ||
    fail "slurmd did not start: $(tail -5 "$STATE/log/slurmd.log" 2>/dev/null)"
wait_for "test -s '$STATE/slurmd.pid'" 50 || fail "slurmd wrote no pid file"
STARTED+=("$(cat "$STATE/slurmd.pid")")
wait_for "sinfo -h -N -o %T | grep -qE '^(idle|mixed)'" 150 ||
    fail "the node did not come up: $(sinfo -N 2>&1; tail -5 "$STATE/log/slurmd.log")"

# The single run, then the array of three parts.
"$QUARVEL" --render-zoom "$STATE/single" "${ZOOM_ARGS[@]}" || fail "the single run failed"
job=$(cd "$STATE" && QUARVEL=$QUARVEL sbatch --parsable --array=0-2 \
    --output="$STATE/log/task-%a.out" \
    "$SOURCE/contrib/slurm/render-zoom.sbatch" "$STATE/frames" "${ZOOM_ARGS[@]}") ||
    fail "sbatch refused the job"
job=${job%%;*}
wait_for "[ -z \"\$(squeue -h -j $job 2>/dev/null)\" ]" 600 ||
    fail "the job array did not end: $(squeue -j "$job")"
for task in 0 1 2; do
    out=$STATE/log/task-$task.out
    [[ -f $out ]] || fail "array task $task left no output: it did not run"
    [[ ! -s $out ]] || fail "array task $task said: $(cat "$out")"
done
same_frames "$STATE/single" "$STATE/frames"
echo "slurm: 3 array tasks made the single run's 6 frames"
