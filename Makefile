# The developer's front door: `make help` lists every target. `make demo`
# installs the package and shows a count and the dispatch report;
# `make check-quick` is the day-to-day loop; `make check` runs every test.
# The sections below come in the order of the stages of `make check`.
R       ?= R
RHOME   := $(shell $(R) RHOME)
BUILD   := build
LIB     := $(BUILD)/lib
SO      := $(LIB)/Vantrel/libs/Vantrel.so

# The compilers of the native test builds and the header check, unless the
# environment or the command line names others. Make's built-in CC is cc,
# which `?=` would keep, so only a default CC is replaced.
ifeq ($(origin CC),default)
CC      := gcc
endif
ifeq ($(origin CXX),default)
CXX     := g++
endif
CLANG   ?= clang
CLANGXX ?= clang++

# The library's object list, from the one place R's build reads it.
include src/Makevars
-include src/format_libs.mk
LIB_OBJECTS  := $(addprefix src/,$(OBJECTS))
KERNEL_SRCS  := $(wildcard src/kernels/*.cpp)
LIB_SRCS     := $(wildcard $(LIB_OBJECTS:.o=.cpp))
LIB_C_SRCS   := $(wildcard $(LIB_OBJECTS:.o=.c))
# The kernels with the catalogue and its probes, as R built them: all that
# the fuzzer and the benchmark need, with nothing of R.
CATALOGUE_OBJECTS := src/dispatch/catalogue.o src/dispatch/x86_features.o \
                     src/dispatch/arm_features.o src/dispatch/target.o
KERNEL_OBJECTS    := $(filter src/kernels/%,$(LIB_OBJECTS)) $(CATALOGUE_OBJECTS)

# What R CMD INSTALL reads: a change to any of these reinstalls the package.
PKG_FILES    := DESCRIPTION NAMESPACE configure $(wildcard R/*.R) src/Makevars \
                $(wildcard src/*.c src/*.h src/*/*.cpp src/*/*.h inst/include/*.h)

R_CPPFLAGS   := $(shell $(R) CMD config --cppflags)
R_LDFLAGS    := $(shell $(R) CMD config --ldflags)
# cli's headers, which R CMD INSTALL adds for the package's LinkingTo.
LINKING_TO   := $(shell $(R) --vanilla --no-echo -e 'cat(sprintf("-I%s", system.file("include", package = "cli")))')
SRC_CPPFLAGS := -Isrc -Iinst/include -DVTL_BUILDING $(FORMAT_CPPFLAGS) $(R_CPPFLAGS) $(LINKING_TO)
TEST_SRCS    := tests/native/main.cpp \
                $(filter-out tests/native/fresh_dispatch_test.cpp tests/native/unsupported_backend_test.cpp,\
                  $(wildcard tests/native/*_test.cpp))
TEST_FLAGS   := -std=c++17 -O1 -g -Wall -Wextra $(SRC_CPPFLAGS) -DVTL_R_HOME='"$(RHOME)"'
GTEST_LIBS   := -lgtest -lpthread $(R_LDFLAGS) $(PKG_LIBS)
FUZZ_SECONDS ?= 60
# Jobs for make and for the builds R runs: the cores this process may use.
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
# R CMD INSTALL, build and check run their own make; a MAKEFLAGS of their
# own replaces the one this make hands down, whose job server they cannot reach.
R_MAKEFLAGS  := MAKEFLAGS=-j$(JOBS)
# The R expression that runs an installed package's testthat folder: $(call
# testthat_run,FOLDER,PACKAGE).
testthat_run = 'testthat::test_dir("$(1)", package = "$(2)", load_package = "installed", \
                 stop_on_failure = TRUE)'
# The stages of `make check`, run one after another by tools/run_stages.sh.
CHECK_STAGES := configure-check header-check native-test isa-check r-test docs-check site-check \
                downstream-check r-check release-check simde-variant-check qemu-matrix sanitize \
                tsan-check fuzz-check valgrind win-check arm64-check arm64-r-check reduced-build-check
# The stages of `make check-quick`: those that take seconds, not minutes.
QUICK_STAGES := header-check native-test isa-check r-test docs-check

.PHONY: all help deps deps-demo demo install tarball docs check check-quick $(CHECK_STAGES) fuzz bench \
        bench-files site clean

# --- the front door -------------------------------------------------------------
all: install ## the same as install

help: ## list the targets, each with what it does
	@awk -F ':.*## ' '/^[a-zA-Z0-9_-]+:([^=].*)?## / { printf "  %-20s %s\n", $$1, $$2 }' \
	  $(firstword $(MAKEFILE_LIST))

deps: ## install what every target uses (Debian, as root; nothing when all is there)
	sh tools/deps.sh

deps-demo: ## install what the demo uses: R, the compilers, SIMDe, zlib, cli (Debian, as root)
	sh tools/deps.sh --demo

# Leaves the objects in src/ so the native tests link what R built.
install: $(SO) ## install the package into build/lib

$(SO): $(PKG_FILES)
	mkdir -p $(LIB)
	$(R_MAKEFLAGS) $(R) CMD INSTALL --preclean --no-test-load --library=$(LIB) .

demo: deps-demo $(SO) ## install the package, then show a count and the dispatch report
	$(R) --vanilla --no-echo -e 'library(Vantrel, lib.loc = "$(LIB)")' \
	  -e 'x <- as.raw(c(0, 3, 0, 255, 7))' \
	  -e 'cat("count_nonzero(as.raw(c(0, 3, 0, 255, 7))) =", count_nonzero(x), "\n")' \
	  -e 'print(simd_info())'

# Reads the installed package rather than building src/ again at -O0 over
# the objects the native suites link.
docs: $(SO) ## regenerate man/ with roxygen2
	R_LIBS=$(LIB) $(R) --vanilla --no-echo -e 'roxygen2::roxygenise(load_code = "installed")'

# Every stage runs, even after one fails; the last line counts them.
check: deps ## every stage below, in order, with a summary (the CI run)
	sh tools/run_stages.sh "$(MAKE) -j$(JOBS) --output-sync=target" install $(CHECK_STAGES)

check-quick: ## install, header, native, ISA and R tests and docs-check: the day-to-day loop
	sh tools/run_stages.sh "$(MAKE) -j$(JOBS) --output-sync=target" install $(QUICK_STAGES)

clean: ## remove build/ and the objects R left in src/
	rm -rf $(BUILD) src/*.o src/*/*.o src/*.so

# --- the configure scripts ----------------------------------------------------
# configure, configure.win and configure.ucrt with and without SIMDe headers.
configure-check: ## the configure scripts find SIMDe or stop with the one message
	$(R_MAKEFLAGS) sh tools/check_configure.sh

# --- the public header ----------------------------------------------------------
HEADER_FLAGS   := -Wall -Wextra -pedantic -Werror -fsyntax-only -Iinst/include $(R_CPPFLAGS)
DOWNSTREAM     := tests/downstream/VantrelDownstream

# The public header compiles warning-free as C99 and C++11, on both sides,
# and so do the downstream fixture's sources.
header-check: $(TARBALL) ## vantrel.h compiles warning-free as C99 and C++11
	for side in -UVTL_BUILDING -DVTL_BUILDING; do \
	  $(CC) -std=c99 -x c $(HEADER_FLAGS) $$side tests/downstream/header_check.c && \
	  $(CXX) -std=c++11 -x c++ $(HEADER_FLAGS) $$side tests/downstream/header_check.c || exit 1; \
	done
	$(CC) -std=c99 $(HEADER_FLAGS) $(DOWNSTREAM)/src/calls.c
	$(CXX) -std=c++11 $(HEADER_FLAGS) $(DOWNSTREAM)/src/calls_cpp.cpp
	$(CXX) -std=c++11 $(HEADER_FLAGS) $(DOWNSTREAM)/src/workers.cpp

# --- native tests against the objects R built ---------------------------------
NATIVE_TESTS := $(BUILD)/native_test $(BUILD)/fresh_dispatch_test $(BUILD)/unsupported_backend_test

# Each test source is an object of its own, so that make's jobs compile them
# side by side. They include the library's headers, which reinstall $(SO).
NATIVE_OBJ := $(BUILD)/native-obj
native_objects = $(patsubst tests/native/%.cpp,$(NATIVE_OBJ)/%.o,$(1))

$(NATIVE_OBJ)/%.o: tests/native/%.cpp tests/native/*.h $(SO)
	@mkdir -p $(dir $@)
	$(CXX) $(TEST_FLAGS) -c -o $@ $<

$(BUILD)/native_test: $(call native_objects,$(TEST_SRCS))
	$(CXX) $(TEST_FLAGS) -o $@ $^ $(LIB_OBJECTS) $(GTEST_LIBS)

$(BUILD)/fresh_dispatch_test: $(call native_objects,tests/native/fresh_dispatch_test.cpp tests/native/main.cpp)
	$(CXX) $(TEST_FLAGS) -o $@ $^ $(LIB_OBJECTS) $(GTEST_LIBS)

# Linked to the installed library, whose probes it replaces with its own.
$(BUILD)/unsupported_backend_test: $(call native_objects,tests/native/unsupported_backend_test.cpp tests/native/main.cpp)
	$(CXX) $(TEST_FLAGS) -o $@ $^ -L$(dir $(SO)) -l:Vantrel.so \
	  -Wl,-rpath,$(abspath $(dir $(SO))) $(GTEST_LIBS) -ldl

# Each fresh-library test runs in a process of its own.
native-test: $(NATIVE_TESTS) ## the GoogleTest suites against the objects R built
	sh tools/run_native_tests.sh $(BUILD)

isa-check: $(SO) ## objdump: each kernel uses its instruction set, the rest stays baseline
	sh tools/check_isa.sh $(SO)

# --- R tests --------------------------------------------------------------------
# The files run several at once, each in an R of its own, as under valgrind
# and the emulator; the tests past 4 GiB run here only.
r-test: $(SO) ## the testthat files against the installed package, several at once
	sh tools/run_test_files.sh native $(LIB) $(R)

# --- help pages -----------------------------------------------------------------
# Rendered help shows no raw markdown and every export has an example; the
# examples run against the installed package and their times are printed.
docs-check: $(SO) ## help pages render without raw markdown; every export has an example
	R_LIBS=$(LIB) $(R) --vanilla --no-echo -f tools/check_rendered_docs.R --args .

# --- documentation site ---------------------------------------------------------
# Built offline from the installed package; not committed.
SITE := $(BUILD)/site

site: $(SO) ## build the pkgdown site into build/site, offline
	rm -rf $(SITE)
	R_LIBS=$(LIB) $(R) --vanilla --no-echo -f tools/build_site.R --args $(SITE)

site-check: site ## load its main pages in headless Chromium: screenshots, errors, sideways scrolling, exports, links off the site
	$(R) --vanilla --no-echo -f tools/check_site.R --args $(SITE) $(BUILD)/site-shots .

# --- the C interface from another package -------------------------------------
DOWNSTREAM_LIB := $(BUILD)/downstream-lib
RUN_DOWNSTREAM := $(call testthat_run,$(DOWNSTREAM)/tests/testthat,VantrelDownstream)

# Installs a package that calls the C interface through LinkingTo against the
# freshly installed Vantrel, from a copy so the source tree stays clean, and
# runs its tests.
downstream-check: $(SO) ## a package calling the C interface through LinkingTo passes its tests
	rm -rf $(BUILD)/downstream $(DOWNSTREAM_LIB) && mkdir -p $(BUILD)/downstream $(DOWNSTREAM_LIB)
	cp -R $(DOWNSTREAM) $(BUILD)/downstream/
	$(R_MAKEFLAGS) R_LIBS=$(abspath $(LIB)) $(R) CMD INSTALL --library=$(DOWNSTREAM_LIB) \
	  $(BUILD)/downstream/VantrelDownstream
	NOT_CRAN=true R_LIBS=$(abspath $(DOWNSTREAM_LIB)):$(abspath $(LIB)) \
	  $(R) --vanilla --no-echo -e $(RUN_DOWNSTREAM)

# --- the build with zlib alone ------------------------------------------------
REDUCED     := $(BUILD)/reduced
REDUCED_LIB := $(BUILD)/reduced-lib
FILE_TESTS  := compressed_file count_lines_file count_byte_file count_nonzero_file file_range threaded_file

# configure told to look for no optional decoder, from a copy so that the
# source tree's objects stay the full build's; then the file tests, in
# which the formats without their library are refused with what to install.
reduced-build-check: ## the package built with zlib alone installs and passes the file tests
	rm -rf $(REDUCED) $(REDUCED_LIB) && mkdir -p $(REDUCED)/Vantrel $(REDUCED_LIB)
	tar --exclude=./build --exclude='*.o' --exclude='*.so' --exclude=./src/format_libs.mk \
	  --exclude=./src/env_cppflags.mk -cf - . | (cd $(REDUCED)/Vantrel && tar -xf -)
	$(R_MAKEFLAGS) VANTREL_ZLIB_ONLY=true $(R) CMD INSTALL --no-test-load --library=$(REDUCED_LIB) $(REDUCED)/Vantrel
	grep -q 'FORMAT_LIBS = *$$' $(REDUCED)/Vantrel/src/format_libs.mk
	for test in $(FILE_TESTS); do \
	  NOT_CRAN=true R_LIBS=$(REDUCED_LIB) $(R) --vanilla --no-echo -e \
	    "testthat::test_file('tests/testthat/test-$$test.R', package = 'Vantrel', load_package = 'installed', stop_on_failure = TRUE)" \
	    || exit 1; \
	done

# --- the CRAN check, also by the current R release and other SIMDe headers -----
# The tarball R CMD build makes, vignette and all, built once for the checks
# that take it: r-check, simde-variant-check and arm64-r-check.
VERSION       := $(shell sed -n 's/^Version: *//p' DESCRIPTION)
TARBALL       := $(BUILD)/tarball/Vantrel_$(VERSION).tar.gz
TARBALL_FILES := $(shell find DESCRIPTION NAMESPACE NEWS.md LICENSE .Rbuildignore configure configure.win \
                   configure.ucrt R src inst man tests vignettes -type f ! -name '*.o' ! -name '*.so' \
                   ! -name env_cppflags.mk 2>/dev/null)

$(TARBALL): $(TARBALL_FILES)
	rm -rf $(dir $@) && mkdir -p $(dir $@)
	cd $(dir $@) && $(R_MAKEFLAGS) $(R) CMD build --no-manual $(CURDIR)

tarball: $(TARBALL) ## R CMD build the package into build/tarball

r-check: $(TARBALL) ## R CMD check --as-cran of the built tarball, offline, with a clean log
	$(R_MAKEFLAGS) sh tools/check_package.sh $(BUILD)/check $(TARBALL) $(R) ''

# The Debian unstable root lives outside the clone, as the arm64 root does.
RELEASE_ROOT := $(or $(VANTREL_CACHE),$(HOME)/.cache/vantrel)/sid-root

# As root, since the check runs inside the root by chroot. About four
# minutes; making the root adds three to eight, as busy as the host is.
release-check: ## R CMD check --as-cran by the current R release, in a Debian unstable root
	$(R_MAKEFLAGS) sh tools/release/check.sh $(RELEASE_ROOT) $(BUILD)/release-check

SIMDE_VARIANT ?= 0.8.2

# The tarball installed against a copy of the SIMDe headers whose version
# reads $(SIMDE_VARIANT), its report checked and its testthat files run.
simde-variant-check: $(TARBALL) ## the report and the tests of a build against SIMDe headers reading another release
	$(R_MAKEFLAGS) sh tools/check_simde_variant.sh $(BUILD)/simde-$(SIMDE_VARIANT) $(SIMDE_VARIANT) $(TARBALL) $(R)

# --- other x86 processors under qemu ------------------------------------------
qemu-matrix: $(NATIVE_TESTS) ## the native suites and an R session on seven emulated x86 processors
	sh tools/check_qemu_matrix.sh $(BUILD) $(LIB) $(R)

# --- sanitizers -----------------------------------------------------------------
SANITIZE     := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer

# One object per source, compiled side by side by make's jobs; the C
# sources of the library are compiled as C, the rest as C++. Every object
# depends on every header: a header change rebuilds them all.
SOURCE_HEADERS := $(wildcard src/*.h src/*/*.h inst/include/*.h tests/native/*.h)
SANITIZE_OBJECTS := $(addprefix $(BUILD)/sanitize/,$(TEST_SRCS:.cpp=.o) $(LIB_SRCS:.cpp=.o) $(LIB_C_SRCS:.c=.o))

$(BUILD)/sanitize/%.o: %.cpp $(SOURCE_HEADERS)
	@mkdir -p $(dir $@)
	$(CLANGXX) $(TEST_FLAGS) $(SANITIZE) -c -o $@ $<

$(BUILD)/sanitize/%.o: %.c $(SOURCE_HEADERS)
	@mkdir -p $(dir $@)
	$(CLANG) -c -g -O1 -Wall -Wextra $(SANITIZE) -Isrc -Iinst/include -DVTL_BUILDING $(R_CPPFLAGS) -o $@ $<

$(BUILD)/sanitize_test: $(SANITIZE_OBJECTS)
	$(CLANGXX) $(TEST_FLAGS) $(SANITIZE) -o $@ $^ $(GTEST_LIBS)

sanitize: $(BUILD)/sanitize_test ## the native suite built by clang with ASan and UBSan
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 $(BUILD)/sanitize_test --gtest_brief=1

# The dispatch core, the counting paths, the kernels and the file parts
# under ThreadSanitizer, in the tests that count from several threads while
# the main thread switches backends, race first counts, read the names
# while a worker makes the first selection, and read one file's parts on a
# crew of threads. The R routines stay out: they run on R's main thread only.
TSAN_SRCS  := $(filter src/dispatch/% src/kernels/%,$(LIB_SRCS)) \
              src/files/byte_file.cpp src/files/file_part.cpp src/files/worker_crew.cpp \
              $(wildcard src/measures/*.cpp) $(wildcard src/formats/*.cpp)
TSAN_TESTS := tests/native/concurrency_test.cpp tests/native/file_part_test.cpp tests/native/decoder_test.cpp

TSAN_OBJECTS := $(addprefix $(BUILD)/tsan/,$(patsubst %.cpp,%.o,tests/native/main.cpp $(TSAN_TESTS) $(TSAN_SRCS)))

$(BUILD)/tsan/%.o: %.cpp $(SOURCE_HEADERS)
	@mkdir -p $(dir $@)
	$(CLANGXX) $(TEST_FLAGS) -fsanitize=thread -c -o $@ $<

$(BUILD)/tsan_test: $(TSAN_OBJECTS)
	$(CLANGXX) $(TEST_FLAGS) -fsanitize=thread -o $@ $^ $(GTEST_LIBS)

tsan-check: $(BUILD)/tsan_test ## threads count while backends switch, race the first selection, and read one file, under TSan
	TSAN_OPTIONS="halt_on_error=1 exitcode=66" $(BUILD)/tsan_test --gtest_brief=1

# --- fuzzing --------------------------------------------------------------------
FUZZ_SRCS  := $(KERNEL_SRCS) $(CATALOGUE_OBJECTS:.o=.cpp)
FUZZ_FLAGS := -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
              $(SRC_CPPFLAGS) -Itests/native

FUZZ_OBJECTS := $(addprefix $(BUILD)/fuzz/,$(FUZZ_SRCS:.cpp=.o))

$(BUILD)/fuzz/%.o: %.cpp $(SOURCE_HEADERS)
	@mkdir -p $(dir $@)
	$(CLANGXX) $(FUZZ_FLAGS) -c -o $@ $<

# The kernels compiled by clang, sanitized together with the harness.
$(BUILD)/fuzz_kernels: $(BUILD)/fuzz/fuzz/fuzz_kernels.o $(FUZZ_OBJECTS)
	$(CLANGXX) $(FUZZ_FLAGS) -o $@ $^

# The same harness over the objects R's compiler built with R's flags, as
# they are installed: a read past the end that clang would drop, g++ may keep.
$(BUILD)/fuzz_installed_kernels: $(BUILD)/fuzz/fuzz/fuzz_kernels.o $(SO)
	$(CLANGXX) $(FUZZ_FLAGS) -o $@ $< $(KERNEL_OBJECTS)

# Half the time for each build; fails on the first finding and shows it.
fuzz-check: $(BUILD)/fuzz_kernels $(BUILD)/fuzz_installed_kernels ## libFuzzer: every kernel against the byte loop (FUZZ_SECONDS, 60)
	sh tools/run_fuzzer.sh $(BUILD)/fuzz_kernels $(BUILD)/fuzz-corpus $$(($(FUZZ_SECONDS) / 2))
	sh tools/run_fuzzer.sh $(BUILD)/fuzz_installed_kernels $(BUILD)/fuzz-corpus $$(($(FUZZ_SECONDS) / 2))

fuzz: ## fuzz-check for 30 minutes
	$(MAKE) fuzz-check FUZZ_SECONDS=1800

# --- valgrind -------------------------------------------------------------------
valgrind: $(SO) ## the testthat files under valgrind, several at once (the 4 GiB test skipped, the tables on one backend)
	VANTREL_ONE_BACKEND=true sh tools/run_test_files.sh valgrind $(LIB) $(R) "valgrind --error-exitcode=1 --quiet"

# --- Windows x86-64 as Rtools builds it -----------------------------------------
# The wine prefix lives outside the tree: its z: drive links to /, which
# R CMD build would copy.
WINE_PREFIX ?= $(HOME)/.cache/vantrel/wine64

# Vantrel.dll against msvcrt and UCRT, run under wine64 by a driver program.
win-check: ## Vantrel.dll cross-built as Rtools would, its driver run under wine64
	MAKEFLAGS= sh tools/win/check_dll.sh $(BUILD)/win $(WINE_PREFIX)

# --- aarch64 under qemu-aarch64: cross-built, run by an emulated arm64 R -------
# The arm64 Debian root lives outside the clone, so a fresh clone reuses it.
ARM64_ROOT     := $(or $(VANTREL_CACHE),$(HOME)/.cache/vantrel)/arm64-root
ARM64          := $(BUILD)/arm64
ARM64_R        := $(ARM64_ROOT)/usr/lib/R/bin/R
ARM64_CXX      := aarch64-linux-gnu-g++
ARM64_RUN      := qemu-aarch64 -L $(ARM64_ROOT)
ARM64_LIBDIR   := $(ARM64_ROOT)/usr/lib/aarch64-linux-gnu
ARM64_OBJECTS  := $(addprefix $(ARM64)/pkg/src/,$(OBJECTS))
ARM64_FLAGS    := -std=c++17 -O1 -g -Wall -Wextra -Isrc -Iinst/include -DVTL_BUILDING \
                  -I$(ARM64)/include -I$(ARM64_ROOT)/usr/share/R/include \
                  -DVTL_R_HOME='"$(ARM64_ROOT)/usr/lib/R"'
# The decoders the arm64 configure found, read from what it wrote when the
# recipe runs (it is written by arm64-install, after make has read this file).
arm64_format   = $$(sed -n 's/^FORMAT_$(1) =//p' $(ARM64)/pkg/src/format_libs.mk)
# Named by path, or from install.sh's folder of links: a -L into the root
# would hand the linker the root's libc.so script.
ARM64_LIBS     := $(ARM64_LIBDIR)/libgtest.a -L$(ARM64)/libs $(call arm64_format,LIBS) -lz \
                  -lpthread -L$(ARM64_ROOT)/usr/lib/R/lib -lR \
                  -Wl,-rpath,$(ARM64_ROOT)/usr/lib/R/lib \
                  -Wl,-rpath-link,$(ARM64_LIBDIR):$(ARM64_ROOT)/lib/aarch64-linux-gnu

.PHONY: arm64-root arm64-install arm64-r-test arm64-native-test arm64-isa-check

arm64-root: ## make (or reuse) the extracted arm64 Debian root in ~/.cache/vantrel
	sh tools/arm64/make_root.sh $(ARM64_ROOT)

# Leaves in $(ARM64) the cross compilers' Makevars, the headers folder and
# the objects R built, which the native tests link.
arm64-install: arm64-root ## cross-build the package and install it with the emulated arm64 R
	$(R_MAKEFLAGS) sh tools/arm64/install.sh $(ARM64_ROOT) $(ARM64)

# The 4 GiB test alone would take about 96 s under the emulator: skipped here.
# The tables of counts run on the automatic choice (NEON) alone, as under
# valgrind: the emulated native suite holds every arm64 kernel to the byte
# loop at every length and alignment already.
arm64-r-test: arm64-install ## the testthat files on the emulated arm64 R, several at once, the tables on NEON
	@echo "arm64: the 4 GiB test is skipped under emulation"
	VANTREL_ONE_BACKEND=true sh tools/run_test_files.sh arm64 $(ARM64)/lib $(ARM64_R)

ARM64_NATIVE_TESTS := $(ARM64)/native_test $(ARM64)/fresh_dispatch_test $(ARM64)/unsupported_backend_test

ARM64_NATIVE_OBJ := $(ARM64)/native-obj
arm64_native_objects = $(patsubst tests/native/%.cpp,$(ARM64_NATIVE_OBJ)/%.o,$(1))

$(ARM64_NATIVE_OBJ)/%.o: tests/native/%.cpp tests/native/*.h arm64-install
	@mkdir -p $(dir $@)
	$(ARM64_CXX) $(ARM64_FLAGS) $(call arm64_format,CPPFLAGS) -c -o $@ $<

$(ARM64)/native_test: $(call arm64_native_objects,$(TEST_SRCS))
	$(ARM64_CXX) $(ARM64_FLAGS) -o $@ $^ $(ARM64_OBJECTS) $(ARM64_LIBS)

$(ARM64)/fresh_dispatch_test: $(call arm64_native_objects,tests/native/fresh_dispatch_test.cpp tests/native/main.cpp)
	$(ARM64_CXX) $(ARM64_FLAGS) -o $@ $^ $(ARM64_OBJECTS) $(ARM64_LIBS)

# Linked to the installed library, whose probes it replaces with its own.
$(ARM64)/unsupported_backend_test: $(call arm64_native_objects,tests/native/unsupported_backend_test.cpp \
                                     tests/native/main.cpp)
	$(ARM64_CXX) $(ARM64_FLAGS) -o $@ $^ $(ARM64)/lib/Vantrel/libs/Vantrel.so \
	  -Wl,-rpath,$(abspath $(ARM64)/lib/Vantrel/libs) $(ARM64_LIBS) -ldl

arm64-native-test: $(ARM64_NATIVE_TESTS) ## the GoogleTest suites cross-built, run under qemu-aarch64
	sh tools/run_native_tests.sh $(ARM64) $(ARM64_RUN)

arm64-isa-check: arm64-install ## objdump: the NEON kernel compares with CMEQ
	sh tools/arm64/check_neon.sh $(ARM64)/lib/Vantrel/libs/Vantrel.so

# Everything above but the R CMD check.
arm64-check: arm64-r-test arm64-native-test arm64-isa-check ## arm64-r-test, arm64-native-test and arm64-isa-check

# R CMD check of the built tarball by the emulated R; about 2.5 minutes. The
# vignette is rebuilt and checked by r-check: here pandoc, an arm64 program
# that R would exec outside the emulator, cannot run.
# The testthat suite runs on arm64 in arm64-r-test; run again inside the
# check, the same suite took nine more minutes of emulation.
arm64-r-check: arm64-install $(TARBALL) ## R CMD check --as-cran by the emulated arm64 R (its tests run in arm64-r-test)
	$(R_MAKEFLAGS) sh tools/check_package.sh $(ARM64)/check $(TARBALL) $(ARM64_R) $(CURDIR)/$(ARM64)/Makevars --ignore-vignettes --no-tests

# --- benchmark (not part of the tests) ----------------------------------------
$(BUILD)/bench_kernels: bench/bench_kernels.cpp $(SO)
	$(CXX) -std=c++17 -O2 $(SRC_CPPFLAGS) -o $@ bench/bench_kernels.cpp $(KERNEL_OBJECTS)

$(BUILD)/bench_jobs: bench/bench_jobs.cpp $(SO)
	$(CXX) -std=c++17 -O2 $(SRC_CPPFLAGS) -o $@ bench/bench_jobs.cpp $(KERNEL_OBJECTS)

# The threaded count and the block map, linked as the native tests are.
$(BUILD)/bench_threads: bench/bench_threads.cpp $(SO)
	$(CXX) -std=c++17 -O2 $(SRC_CPPFLAGS) -o $@ bench/bench_threads.cpp $(LIB_OBJECTS) $(R_LDFLAGS)

# The commits the per-call cost is compared with: the first is the target's
# baseline, the second the last one before counts went to one routine.
CALLS_BASELINE ?= c381749 56ad025

bench: deps $(BUILD)/bench_kernels $(BUILD)/bench_jobs $(BUILD)/bench_threads ## kernels against a plain read and each other, threads, ranges, block maps, the cost of a call
	$(BUILD)/bench_kernels
	$(BUILD)/bench_jobs
	$(BUILD)/bench_threads
	R_LIBS=$(LIB) $(R) --vanilla --no-echo -f bench/bench_ranges.R
	R_LIBS=$(LIB) $(R) --vanilla --no-echo -f bench/bench_histogram_matches.R
	sh bench/bench_calls.sh $(BUILD) $(LIB) "$(CALLS_BASELINE)" $(R)

bench-files: $(SO) ## file counts on cached files, on all threads and one, against cat, an R loop, wc -l, readLines, gzip -dc, CSV readers
	R_LIBS=$(LIB) $(R) --vanilla --no-echo -f bench/bench_files.R
	R_LIBS=$(LIB) $(R) --vanilla --no-echo -f bench/bench_records.R
	R_LIBS=$(LIB) $(R) --vanilla --no-echo -f bench/bench_match_files.R
