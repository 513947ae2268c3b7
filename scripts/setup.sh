#!/usr/bin/env bash
# Installs everything Tonefold needs to build, run and test on Debian 12.
set -euo pipefail

packages=(
    build-essential g++ cmake ninja-build pkg-config ccache mold git patch
    juce-modules-source juce-tools
    libasound2-dev libjack-jackd2-dev libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libxrender-dev
    libgl-dev libgtk-3-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libfftw3-dev libexpat1-dev
    libdw-dev
    libsodium-dev
    libdbus-1-dev dbus-daemon
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils imagemagick xcompmgr openbox xdotool strace
    ffmpeg xdg-utils
    pulseaudio pulseaudio-utils libpulse-dev libasound2-plugins
    libpipewire-0.3-dev pipewire pipewire-bin wireplumber dbus gstreamer1.0-pipewire gstreamer1.0-tools
    libv4l-dev
    clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo_cmd apt-get update -q
    $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
