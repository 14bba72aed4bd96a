# Sourced by the scripts that run the suite under the sanitizers: the CMake
# options of the sanitizer tree and the run-time options. Any finding fails
# the test; only third-party leaks are suppressed (lsan.supp).
sanitizer_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# Built with clang: at -O0 under the sanitizers it compiles the tests in half
# GCC's time, and with one precompiled header for every test program (see
# cmake/OrvanTesting.cmake) in a third.
ORVAN_SANITIZER_CMAKE_ARGS="-DORVAN_SANITIZE=ON -DORVAN_UNITY=ON -DCMAKE_CXX_COMPILER=clang++"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$sanitizer_dir/lsan.supp:print_suppressions=0"
