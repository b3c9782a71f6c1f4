# Installs the Debian packages Marlin builds and tests with, when any is missing.
# Sourced by ./run and ./test.

MARLIN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libgtest-dev libbenchmark-dev zlib1g-dev nlohmann-json3-dev
  clang libclang-rt-14-dev clang-format
  python3-dev pybind11-dev python3-pytest python3-numpy
  xvfb xauth xdotool libxcb1-dev desktop-file-utils librsvg2-bin groff-base
)

install_missing_packages() {
  local missing=()
  local package
  for package in "${MARLIN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
