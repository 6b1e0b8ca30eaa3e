#!/usr/bin/env bash
# Sets up a Debian 12 machine for Wavelet Demo, builds it, and then either
# starts the program (`./build.sh run`) or runs every test (`./build.sh test`).
# Running it again is quick: packages already present are not reinstalled and
# the build is incremental.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake make pkg-config libgtest-dev libbenchmark-dev
          qt6-base-dev qt6-svg-dev libgl-dev libqcustomplot-dev help2man
          libsndfile1-dev python3-numpy python3-pywt python3-mpmath clang-format)
JOBS=$(nproc)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing_packages() {
    local missing=()
    for package in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# configure DIR [cmake options...]
configure() {
    local dir=$1; shift
    cmake -S . -B "$dir" "$@" >/dev/null
}

# build_tree DIR [cmake options...]
build_tree() {
    configure "$@"
    cmake --build "$1" -j "$JOBS"
}

# without_aslr COMMAND...: gcc 12's ThreadSanitizer stops with "unexpected
# memory mapping" on kernels that randomise addresses with more bits than it
# expects; with randomisation off for the command its layout always fits.
# Where that cannot be turned off (setarch refused), the command runs as is.
without_aslr() {
    if setarch "$(uname -m)" -R true 2>/dev/null; then
        setarch "$(uname -m)" -R "$@"
    else
        "$@"
    fi
}

# The tests that run work on several threads, by name: the engine's pool and
# side-by-side runs, and the workflow's shifts and components.
TSAN_TESTS='^wavelet\.(ComputeInRanges|Threading|RunSideBySide)\.'
TSAN_TESTS+='|^workflow\.(Choices/|Rules/)?(AllShifts|RuleAllShifts|RebuildSignal\.Shift|LevelComponents|KeptDetailComponents)'

install_missing_packages
case "${1:-}" in
    run)
        # Only the program: the tests wait for `test`.
        configure build
        cmake --build build -j "$JOBS" --target wavelet-demo
        exec ./build/ui/wavelet-demo
        ;;
    test)
        # The program and its tests, without the benchmarks: no test runs
        # them (README, "Benchmarks", says how to build them).
        build_tree build -DWAVELET_DEMO_BUILD_BENCH=OFF
        (cd build && ctest --output-on-failure -j "$JOBS")
        # The Qt-free libraries once more under AddressSanitizer and
        # UndefinedBehaviorSanitizer (the charts and the window are left out:
        # Qt is not built with the sanitizers).
        build_tree build-sanitize -DWAVELET_DEMO_SANITIZE=ON -DWAVELET_DEMO_BUILD_UI=OFF \
            -DWAVELET_DEMO_BUILD_BENCH=OFF
        (cd build-sanitize && ctest --output-on-failure -j "$JOBS")
        # The threaded tests once more under ThreadSanitizer, alone in their
        # tree: the engine's pool, and the workflow's work side by side on it
        # (all shifts, shift averaging, components). Any report stops the
        # test and fails the run. The test programs run at build time too, to
        # list their tests, so the build goes without address randomisation
        # as well.
        configure build-tsan -DWAVELET_DEMO_TSAN=ON -DWAVELET_DEMO_BUILD_UI=OFF \
            -DWAVELET_DEMO_BUILD_BENCH=OFF
        without_aslr cmake --build build-tsan -j "$JOBS" --target wavelet_tests workflow_tests
        (cd build-tsan && TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" without_aslr \
            ctest --output-on-failure --no-tests=error -j "$JOBS" -R "$TSAN_TESTS")
        ;;
    *)
        echo "usage: $0 run|test" >&2
        exit 2
        ;;
esac
