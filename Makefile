# The developer's front door. `make demo` installs the package and shows a
# count and the dispatch report; `make check` runs every test.
R       ?= R
RHOME   := $(shell $(R) RHOME)
BUILD   := build
LIB     := $(BUILD)/lib
SO      := $(LIB)/Vantrel/libs/Vantrel.so
CXX     := g++
CLANGXX := clang++

# The library's object list, from the one place R's build reads it.
include src/Makevars
LIB_OBJECTS  := $(addprefix src/,$(OBJECTS))
KERNEL_SRCS  := $(wildcard src/kernels/*.cpp)
LIB_SRCS     := $(wildcard $(LIB_OBJECTS:.o=.cpp))

R_CPPFLAGS   := $(shell $(R) CMD config --cppflags)
R_LDFLAGS    := $(shell $(R) CMD config --ldflags)
SRC_CPPFLAGS := -Isrc -Iinst/include -DVTL_BUILDING $(R_CPPFLAGS)
TEST_SRCS    := tests/native/main.cpp \
                $(filter-out tests/native/fresh_dispatch_test.cpp,$(wildcard tests/native/*_test.cpp))
TEST_FLAGS   := -std=c++17 -O1 -g -Wall -Wextra $(SRC_CPPFLAGS) -DVTL_R_HOME='"$(RHOME)"'
GTEST_LIBS   := -lgtest -lpthread $(R_LDFLAGS)
RCHECK_ENV   := _R_CHECK_CRAN_INCOMING_REMOTE_=false _R_CHECK_CRAN_INCOMING_=false \
                _R_CHECK_SYSTEM_CLOCK_=false
FUZZ_SECONDS ?= 60
RUN_TESTTHAT := 'testthat::test_dir("tests/testthat", package = "Vantrel", \
                  load_package = "installed", stop_on_failure = TRUE)'

.PHONY: all deps demo install docs check native-test isa-check r-test r-check \
        qemu-matrix sanitize fuzz-check fuzz valgrind bench clean

all: install

deps:
	sh tools/deps.sh

# Leaves the objects in src/ so the native tests link what R built.
install:
	mkdir -p $(LIB)
	$(R) CMD INSTALL --preclean --no-test-load --library=$(LIB) .

demo: deps install
	$(R) --vanilla --no-echo -e 'library(Vantrel, lib.loc = "$(LIB)")' \
	  -e 'x <- as.raw(c(0, 3, 0, 255, 7))' \
	  -e 'cat("count_nonzero(as.raw(c(0, 3, 0, 255, 7))) =", count_nonzero(x), "\n")' \
	  -e 'print(simd_info())'

docs:
	$(R) --vanilla --no-echo -e 'roxygen2::roxygenise()'

check: deps install native-test isa-check r-test r-check qemu-matrix sanitize fuzz-check valgrind

# --- native tests against the objects R built ---------------------------------
$(BUILD)/native_test: $(TEST_SRCS) tests/native/*.h install
	$(CXX) $(TEST_FLAGS) -o $@ $(TEST_SRCS) $(LIB_OBJECTS) $(GTEST_LIBS)

$(BUILD)/fresh_dispatch_test: tests/native/fresh_dispatch_test.cpp tests/native/main.cpp install
	$(CXX) $(TEST_FLAGS) -o $@ $(filter %.cpp,$^) $(LIB_OBJECTS) $(GTEST_LIBS)

# Each fresh-library test runs in a process of its own.
native-test: $(BUILD)/native_test $(BUILD)/fresh_dispatch_test
	sh tools/run_native_tests.sh $(BUILD)

isa-check: install
	sh tools/check_isa.sh $(SO)

# --- R tests and the CRAN check -----------------------------------------------
r-test: install
	NOT_CRAN=true R_LIBS=$(LIB) $(R) --vanilla --no-echo -e $(RUN_TESTTHAT)

r-check:
	rm -rf $(BUILD)/check && mkdir -p $(BUILD)/check
	cd $(BUILD)/check && $(R) CMD build --no-manual ../..
	cd $(BUILD)/check && $(RCHECK_ENV) $(R) CMD check --as-cran --no-manual Vantrel_*.tar.gz
	sh tools/check_rcheck_log.sh $(BUILD)/check/Vantrel.Rcheck/00check.log

# --- other processors, sanitizers, fuzzing, valgrind --------------------------
qemu-matrix: $(BUILD)/native_test $(BUILD)/fresh_dispatch_test
	sh tools/qemu_matrix.sh $(BUILD) $(LIB)

$(BUILD)/sanitize_test: $(TEST_SRCS) $(LIB_SRCS) tests/native/*.h
	$(CLANGXX) $(TEST_FLAGS) -fsanitize=address,undefined -fno-sanitize-recover=all \
	  -fno-omit-frame-pointer -o $@ $(TEST_SRCS) $(LIB_SRCS) $(GTEST_LIBS)

sanitize: $(BUILD)/sanitize_test
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 $(BUILD)/sanitize_test --gtest_brief=1

$(BUILD)/fuzz_kernels: fuzz/fuzz_kernels.cpp $(KERNEL_SRCS) src/dispatch/x86_features.cpp
	$(CLANGXX) -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
	  $(SRC_CPPFLAGS) -o $@ $^

fuzz-check: $(BUILD)/fuzz_kernels
	mkdir -p $(BUILD)/fuzz-corpus
	$(BUILD)/fuzz_kernels -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -print_final_stats=1 \
	  $(BUILD)/fuzz-corpus 2>&1 | tail -15

fuzz:
	$(MAKE) fuzz-check FUZZ_SECONDS=1800

valgrind: install
	NOT_CRAN=true VANTREL_SKIP_LONG_VECTORS=true R_LIBS=$(LIB) $(R) --vanilla --no-echo \
	  -d "valgrind --error-exitcode=1 --quiet" -e $(RUN_TESTTHAT)

# --- benchmark (not part of the tests) ----------------------------------------
$(BUILD)/bench_kernels: bench/bench_kernels.cpp install
	$(CXX) -std=c++17 -O2 $(SRC_CPPFLAGS) -o $@ bench/bench_kernels.cpp \
	  $(filter src/kernels/%,$(LIB_OBJECTS)) src/dispatch/x86_features.o -lbenchmark -lpthread

bench: deps $(BUILD)/bench_kernels
	$(BUILD)/bench_kernels --benchmark_min_time=0.2

clean:
	rm -rf $(BUILD) src/*.o src/*/*.o src/*.so

# --- Windows x86-64 as Rtools builds it, and the configure scripts ------------
# The wine prefix lives outside the tree: its z: drive links to /, which
# R CMD build would copy.
WINE_PREFIX ?= $(HOME)/.cache/vantrel/wine64
.PHONY: win-check configure-check

# Vantrel.dll against msvcrt and UCRT, run under wine64 by a driver program.
win-check:
	sh tools/win/check.sh $(BUILD)/win $(WINE_PREFIX)

# configure, configure.win and configure.ucrt with and without SIMDe headers.
configure-check:
	sh tools/check_configure.sh
