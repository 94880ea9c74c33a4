#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need, when missing.
set -euo pipefail
# Compressed inputs are read with ISA-L (gzip, BGZF) and libzstd; zlib writes the tests'
# compressed fixtures. The plot tests add an XML parser, an SVG renderer, a PNG decoder
# and a font to draw text with. VCF and BCF genotype files are read through htslib; the
# tests write .bed and VCF files with plink2 and bgzip (tabix), writers apart from ours.
# The page of --report is checked by an HTML validator (tidy) and opened in a browser
# (chromium, headless).
packages=(cmake ninja-build g++ make libopenblas-dev libgtest-dev libgmock-dev libbenchmark-dev time
          libisal-dev libzstd-dev zlib1g-dev libhts-dev plink2 tabix
          librsvg2-bin libxml2-utils libpng-dev fonts-dejavu-core tidy chromium "$@")
# The manual page's test renders it with groff and looks it up with man.
packages+=(groff-base man-db)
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
