# The developer's front door. `make demo` installs the package and shows a
# count and the dispatch report; `make check` runs every test.
R       ?= R
RHOME   := $(shell $(R) RHOME)
BUILD   := build
LIB     := $(BUILD)/lib
SO      := $(LIB)/Vantrel/libs/Vantrel.so
CC      := gcc
CXX     := g++
CLANG   := clang
CLANGXX := clang++

# The library's object list, from the one place R's build reads it.
include src/Makevars
LIB_OBJECTS  := $(addprefix src/,$(OBJECTS))
KERNEL_SRCS  := $(wildcard src/kernels/*.cpp)
LIB_SRCS     := $(wildcard $(LIB_OBJECTS:.o=.cpp))
LIB_C_SRCS   := $(wildcard $(LIB_OBJECTS:.o=.c))

# What R CMD INSTALL reads: a change to any of these reinstalls the package.
PKG_FILES    := DESCRIPTION NAMESPACE configure $(wildcard R/*.R) src/Makevars \
                $(wildcard src/*.c src/*.h src/*/*.cpp src/*/*.h inst/include/*.h)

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
# The stages of `make check`, run one after another by tools/run_stages.sh.
CHECK_STAGES := header-check native-test isa-check r-test downstream-check r-check qemu-matrix \
                sanitize fuzz-check valgrind

.PHONY: all deps demo install docs check $(CHECK_STAGES) fuzz bench clean

all: install

deps:
	sh tools/deps.sh

# Leaves the objects in src/ so the native tests link what R built.
install: $(SO)

$(SO): $(PKG_FILES)
	mkdir -p $(LIB)
	$(R) CMD INSTALL --preclean --no-test-load --library=$(LIB) .

demo: deps $(SO)
	$(R) --vanilla --no-echo -e 'library(Vantrel, lib.loc = "$(LIB)")' \
	  -e 'x <- as.raw(c(0, 3, 0, 255, 7))' \
	  -e 'cat("count_nonzero(as.raw(c(0, 3, 0, 255, 7))) =", count_nonzero(x), "\n")' \
	  -e 'print(simd_info())'

docs:
	$(R) --vanilla --no-echo -e 'roxygen2::roxygenise()'

# Every stage runs, even after one fails; the last line counts them.
check: deps
	sh tools/run_stages.sh "$(MAKE)" install $(CHECK_STAGES)

# --- native tests against the objects R built ---------------------------------
$(BUILD)/native_test: $(TEST_SRCS) tests/native/*.h $(SO)
	$(CXX) $(TEST_FLAGS) -o $@ $(TEST_SRCS) $(LIB_OBJECTS) $(GTEST_LIBS)

$(BUILD)/fresh_dispatch_test: tests/native/fresh_dispatch_test.cpp tests/native/main.cpp $(SO)
	$(CXX) $(TEST_FLAGS) -o $@ $(filter %.cpp,$^) $(LIB_OBJECTS) $(GTEST_LIBS)

# Each fresh-library test runs in a process of its own.
native-test: $(BUILD)/native_test $(BUILD)/fresh_dispatch_test
	sh tools/run_native_tests.sh $(BUILD)

isa-check: $(SO)
	sh tools/check_isa.sh $(SO)

# --- R tests and the CRAN check -----------------------------------------------
r-test: $(SO)
	NOT_CRAN=true R_LIBS=$(LIB) $(R) --vanilla --no-echo -e $(RUN_TESTTHAT)

r-check:
	rm -rf $(BUILD)/check && mkdir -p $(BUILD)/check
	cd $(BUILD)/check && $(R) CMD build --no-manual ../..
	cd $(BUILD)/check && $(RCHECK_ENV) $(R) CMD check --as-cran --no-manual Vantrel_*.tar.gz
	sh tools/check_rcheck_log.sh $(BUILD)/check/Vantrel.Rcheck/00check.log

# --- other processors, sanitizers, fuzzing, valgrind --------------------------
qemu-matrix: $(BUILD)/native_test $(BUILD)/fresh_dispatch_test
	sh tools/qemu_matrix.sh $(BUILD) $(LIB)

SANITIZE     := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer

# The C sources of the library are compiled as C, the rest as C++.
$(BUILD)/sanitize_test: $(TEST_SRCS) $(LIB_SRCS) $(LIB_C_SRCS) tests/native/*.h
	mkdir -p $(BUILD)/sanitize
	cd $(BUILD)/sanitize && $(CLANG) -c -g -O1 -Wall -Wextra $(SANITIZE) \
	  $(addprefix -I$(CURDIR)/,src inst/include) -DVTL_BUILDING $(R_CPPFLAGS) \
	  $(addprefix $(CURDIR)/,$(LIB_C_SRCS))
	$(CLANGXX) $(TEST_FLAGS) $(SANITIZE) -o $@ $(TEST_SRCS) $(LIB_SRCS) \
	  $(addprefix $(BUILD)/sanitize/,$(notdir $(LIB_C_SRCS:.c=.o))) $(GTEST_LIBS)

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

valgrind: $(SO)
	NOT_CRAN=true VANTREL_SKIP_LONG_VECTORS=true R_LIBS=$(LIB) $(R) --vanilla --no-echo \
	  -d "valgrind --error-exitcode=1 --quiet" -e $(RUN_TESTTHAT)

# --- benchmark (not part of the tests) ----------------------------------------
# The kernels and the catalogue as R built them; nothing of R is linked.
BENCH_OBJECTS := $(filter src/kernels/% src/dispatch/catalogue.o src/dispatch/x86_features.o \
                   src/dispatch/target.o,$(LIB_OBJECTS))

$(BUILD)/bench_kernels: bench/bench_kernels.cpp $(SO)
	$(CXX) -std=c++17 -O2 $(SRC_CPPFLAGS) -o $@ bench/bench_kernels.cpp $(BENCH_OBJECTS)

bench: deps $(BUILD)/bench_kernels
	$(BUILD)/bench_kernels

clean:
	rm -rf $(BUILD) src/*.o src/*/*.o src/*.so

# --- the C interface from another package -------------------------------------
HEADER_FLAGS   := -Wall -Wextra -pedantic -Werror -fsyntax-only -Iinst/include $(R_CPPFLAGS)
DOWNSTREAM     := tests/downstream/VantrelDownstream
DOWNSTREAM_LIB := $(BUILD)/downstream-lib
RUN_DOWNSTREAM := 'testthat::test_dir("$(DOWNSTREAM)/tests/testthat", \
                    package = "VantrelDownstream", load_package = "installed", \
                    stop_on_failure = TRUE)'

# The public header compiles warning-free as C99 and C++11, on both sides,
# and so do the downstream fixture's sources.
header-check:
	for side in -UVTL_BUILDING -DVTL_BUILDING; do \
	  $(CC) -std=c99 -x c $(HEADER_FLAGS) $$side tests/downstream/header_check.c && \
	  $(CXX) -std=c++11 -x c++ $(HEADER_FLAGS) $$side tests/downstream/header_check.c || exit 1; \
	done
	$(CC) -std=c99 $(HEADER_FLAGS) $(DOWNSTREAM)/src/calls.c
	$(CXX) -std=c++11 $(HEADER_FLAGS) $(DOWNSTREAM)/src/calls_cpp.cpp

# Installs a package that calls the C interface through LinkingTo against the
# freshly installed Vantrel, from a copy so the source tree stays clean, and
# runs its tests.
downstream-check: $(SO)
	rm -rf $(BUILD)/downstream $(DOWNSTREAM_LIB) && mkdir -p $(BUILD)/downstream $(DOWNSTREAM_LIB)
	cp -R $(DOWNSTREAM) $(BUILD)/downstream/
	R_LIBS=$(abspath $(LIB)) $(R) CMD INSTALL --library=$(DOWNSTREAM_LIB) \
	  $(BUILD)/downstream/VantrelDownstream
	NOT_CRAN=true R_LIBS=$(abspath $(DOWNSTREAM_LIB)):$(abspath $(LIB)) \
	  $(R) --vanilla --no-echo -e $(RUN_DOWNSTREAM)
