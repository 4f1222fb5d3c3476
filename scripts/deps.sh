#!/usr/bin/env bash
# Installs the Debian packages Folium builds and tests with, when any is missing.
# Usage: scripts/deps.sh [extra-package ...]
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libfreetype-dev libfontconfig-dev libjpeg62-turbo-dev libpng-dev libcairo2-dev
  libgtest-dev libbenchmark-dev fonttools python3-pikepdf python3-jsonschema
  qpdf poppler-utils
  fonts-liberation fonts-liberation2 fonts-dejavu-core
  chromium
  # the sample programs' windows
  qt6-base-dev libgl-dev
  # a display for the samples' --open tests (a stand-in xdg-open on Xvfb)
  xvfb xauth
  # text shaping and OpenType subsets, faster deflate, AES and SHA-2, JSON
  libharfbuzz-dev libdeflate-dev libssl-dev nlohmann-json3-dev
  # SASLprep of 256-bit security passwords (ICU stringprep)
  libicu-dev
  # archival documents and e-invoices: libxml2 is the standard XML writer
  # (correct escaping and namespaces) for the XMP packet and the invoice XML,
  # and its xmllint validates the invoice against its schema; LittleCMS makes
  # the sRGB output profile, so no binary profile is kept in the sources
  libxml2-dev libxml2-utils liblcms2-dev
  # hyphenation: libhyphen, the pattern hyphenator LibreOffice and Hunspell
  # use, reads the hyphen-* packages' dictionaries (TeX patterns); the tests
  # hyphenate English and German
  libhyphen-dev hyphen-en-us hyphen-de
  # barcodes: libqrencode is the small, long-standing QR encoder (UTF-8 in
  # eight-bit mode, every version and level); zint's libzint encodes Code 128
  # (choosing its code sets) and EAN-13 as module rows we draw as vectors;
  # zbarimg reads the rendered barcodes back in the tests
  libqrencode-dev libzint-dev zbar-tools
  # faces the fallback tests need (CJK, emoji), and readers the tests compare with
  fonts-wqy-microhei fonts-noto-color-emoji mupdf-tools pandoc libreoffice-writer
  # CFF-flavoured OpenType faces: name-keyed (URW) and CID-keyed (Noto CJK)
  fonts-urw-base35 fonts-noto-cjk
  # shaped text: the Arabic, Hebrew, Indic and Thai faces the shaping tests set
  # text in, and hb-shape, whose glyphs they compare the written ones with
  fonts-noto-core libharfbuzz-bin
  # Pango's rendering of the same lines, which the shaping tests compare pixels with
  pango1.0-tools
  # real text in many languages and scripts that translators wrote (GnuPG's help texts)
  gnupg-l10n
  # the Python package (pybind11 module) and its tests: pytest, batches on a local Dask cluster
  python3-dev pybind11-dev python3-pybind11 python3-pytest python3-dask python3-distributed
  "$@"
)
# The browser test drives Chromium from Node.js. A Node.js that did not come
# from Debian (and bundles its own npm) serves as well, and Debian's npm would
# conflict with it: ask for the packages only when the commands are missing.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
