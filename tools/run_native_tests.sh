#!/bin/sh
# Runs the native suites; each fresh-library test gets a process of its own.
# GTEST_FILTER in the environment narrows every suite (GoogleTest reads it).
# Usage: run_native_tests.sh BUILD_DIR [RUNNER...]   (RUNNER: e.g. qemu-x86_64 -cpu Haswell)
set -eu
build=$1
shift
fresh_tests=$("$@" "$build/fresh_dispatch_test" --gtest_list_tests |
  awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
for t in $fresh_tests; do
  "$@" "$build/fresh_dispatch_test" --gtest_filter="$t" --gtest_brief=1
done
"$@" "$build/unsupported_backend_test" --gtest_brief=1
"$@" "$build/native_test" --gtest_brief=1
