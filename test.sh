#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite,
# then rebuilds the fuzz and threading tests with sanitizers and runs those.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
cd "$ORVIK_ROOT"
orvik_install_packages

export QT_QPA_PLATFORM=offscreen
export LC_ALL=C.UTF-8

orvik_configure build
cmake --build build -j "$ORVIK_JOBS"
ctest --test-dir build -j "$ORVIK_JOBS" --output-on-failure

# Sanitizer runs. A sanitizer build holds only the test files labelled for
# it and the layers they link (tests/CMakeLists.txt); orvik_tests builds them.
labelled() { grep -rqE "^// labels: .*\b($1)\b" tests --include='test_*.cpp'; }
if labelled 'memory|thread'; then
  orvik_configure build-asan -DORVIK_SANITIZE=address,undefined -DORVIK_BUILD_BENCH=OFF
  cmake --build build-asan -j "$ORVIK_JOBS" --target orvik_tests
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$ORVIK_ROOT/tests/lsan.supp \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan -j "$ORVIK_JOBS" -L 'memory|thread' --output-on-failure
fi
if labelled thread; then
  orvik_configure build-tsan -DORVIK_SANITIZE=thread -DORVIK_BUILD_BENCH=OFF
  cmake --build build-tsan -j "$ORVIK_JOBS" --target orvik_tests
  # Some tests read the files they wrote with Python, started from a test
  # whose threads still run: the child only execs the reader, which
  # ThreadSanitizer cannot tell, and would end it unless told.
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$ORVIK_ROOT/tests/tsan.supp" \
    ctest --test-dir build-tsan -j "$ORVIK_JOBS" -L thread --output-on-failure
fi
echo "All tests passed."
