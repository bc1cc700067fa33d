#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# As root it runs apt-get; otherwise it prints the exact command and stops.
set -euo pipefail

packages=(
    cmake g++ make pkgconf zlib1g-dev
    qt6-base-dev libgl-dev libxkbcommon-dev qt6-image-formats-plugins
    libbenchmark-dev
    libmpfr-dev
    clang-14 libclang-rt-14-dev
    xvfb xdotool xclip imagemagick openbox x11-utils desktop-file-utils python3 python3-numpy
    locales
    dpkg-dev appstream groff-base
    ffmpeg
    slurm-wlm slurmctld slurmd munge openssh-server openssh-client parallel python3-yaml
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    if [[ $(id -u) -eq 0 ]]; then
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -q
        apt-get install -y -q --no-install-recommends "${missing[@]}"
    else
        echo "Quarvel needs these Debian packages. Install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
fi

# A decimal-comma locale for the test that conversions ignore the locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
    if [[ $(id -u) -eq 0 ]]; then
        sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
        locale-gen >/dev/null
    else
        echo "note: locale de_DE.UTF-8 is missing; the locale test will be skipped." >&2
        echo "  sudo sed -i 's/^# *de_DE.UTF-8/de_DE.UTF-8/' /etc/locale.gen && sudo locale-gen" >&2
    fi
fi
