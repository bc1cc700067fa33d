#!/bin/bash
# A zoom's frames through GNU parallel over ssh: an sshd of the test's own
# on a free localhost port (its own host key, the test's own client key and
# authorized_keys), three parts of contrib/parallel/render-zoom.sh run on
# it as a remote host, compared with a single run.
# Usage: parallel_ssh_zoom.sh QUARVEL SOURCE_DIR

QUARVEL=$(realpath "$1")
SOURCE=$2
source "$SOURCE/tests/distributed/common.sh"

for program in /usr/sbin/sshd ssh ssh-keygen parallel; do
    command -v "$program" >/dev/null ||
        fail "$program is missing: install openssh-server, openssh-client and parallel (scripts/setup.sh)"
done

ssh-keygen -q -t ed25519 -N '' -f "$STATE/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$STATE/client_key"
cp "$STATE/client_key.pub" "$STATE/authorized_keys"
chmod 600 "$STATE/authorized_keys"
port=$(free_port)
cat > "$STATE/sshd_config" <<CONF
Port $port
ListenAddress 127.0.0.1
HostKey $STATE/host_key
PidFile $STATE/sshd.pid
AuthorizedKeysFile $STATE/authorized_keys
# The test's folder lies under a temporary folder sshd would find too open.
StrictModes no
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
PermitRootLogin prohibit-password
AllowUsers $(id -un)
LogLevel ERROR
CONF
# As root, sshd wants its privilege separation folder.
if [[ $(id -u) -eq 0 && ! -d /run/sshd ]]; then
    mkdir -p /run/sshd && chmod 755 /run/sshd
fi
/usr/sbin/sshd -t -f "$STATE/sshd_config" || fail "sshd refuses the test's configuration"
/usr/sbin/sshd -D -e -f "$STATE/sshd_config" 2>"$STATE/sshd.log" &
STARTED+=("$!")

echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$STATE/host_key.pub")" > "$STATE/known_hosts"
cat > "$STATE/ssh_config" <<CONF
Host quarveltest
    HostName 127.0.0.1
    Port $port
    User $(id -un)
    IdentityFile $STATE/client_key
    IdentitiesOnly yes
    UserKnownHostsFile $STATE/known_hosts
    StrictHostKeyChecking yes
    BatchMode yes
CONF
ssh_command="ssh -F $STATE/ssh_config"
wait_for "$ssh_command quarveltest true" 100 ||
    fail "no ssh login to the test's sshd: $(cat "$STATE/sshd.log")"

"$QUARVEL" --render-zoom "$STATE/single" "${ZOOM_ARGS[@]}" || fail "the single run failed"
# The program through a wrapper that notes the ssh connection it ran in.
cat > "$STATE/quarvel-remote" <<WRAP
#!/bin/bash
echo "\${SSH_CONNECTION:-none}" > "$STATE/ran-\$\$"
exec "$QUARVEL" "\$@"
WRAP
chmod +x "$STATE/quarvel-remote"
# Three jobs at once on the one remote host; nothing runs locally.
PARALLEL="--ssh '$ssh_command' --sshlogin 3/quarveltest" QUARVEL=$STATE/quarvel-remote \
    "$SOURCE/contrib/parallel/render-zoom.sh" 3 "$STATE/frames" "${ZOOM_ARGS[@]}" ||
    fail "the parts over ssh failed: $(cat "$STATE/sshd.log")"
same_frames "$STATE/single" "$STATE/frames"
ran=$(cat "$STATE"/ran-* | grep -c " $port\$" || true)
[[ $ran -eq 3 ]] || fail "$ran of the 3 parts ran over the test's ssh: $(cat "$STATE"/ran-*)"
echo "parallel over ssh: 3 parts made the single run's 6 frames"
