#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need, when missing.
set -euo pipefail
packages=(cmake ninja-build g++ make libopenblas-dev libgtest-dev libgmock-dev libbenchmark-dev time libisal-dev libzstd-dev zlib1g-dev "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
