# The Debian packages the project builds, tests and runs with.
KESTRUNE_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config python3 lld
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libfreetype-dev libpng-dev libpixman-1-dev libcairo2-dev libjpeg62-turbo-dev libjpeg-turbo-progs python3-pil fonts-dejavu-core libflac-dev libmad0-dev libglew-dev libfftw3-dev
  libegl-dev libgl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri
  unicode-data libexpat1-dev libxml2-utils openssl libssl-dev
  sox flac mpg123 lame twolame time libebur128-dev
  locales-all
  # the X11 window system and its tests under a virtual display
  xvfb libx11-dev libxext-dev libxtst-dev libxrender-dev x11-utils
  # our windows above a host's, under a real window manager
  openbox
  # the small-screen check reads the editor on the display
  tesseract-ocr tesseract-ocr-eng
  # the output limiter's reference
  python3-numpy
  # meters: the true-peak reference (resample_poly)
  python3-scipy
)

install_missing_packages() {
  local missing=()
  for package in "${KESTRUNE_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
  fi
}
