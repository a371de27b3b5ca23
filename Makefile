# make test: install what is missing for the build and the tests (install-deps.sh --test), check
#            the sources' format (test-format), then build and run every ctest test three times:
#            Release (build/), AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/) and
#            32-bit x86 without GDAL (build-i386/); after the Release run the GDAL plug-in's real
#            clients (pytest, tests/clients/, README examples included) and the Debian package
#            checked by lintian; then 64-bit Arm without GDAL under qemu, twice: NEON
#            (build-arm64/) and SVE (build-arm64-sve/); then every fuzz target (clang, ASan + UBSan,
#            build-fuzz/): its saved corpus replayed and FUZZ_SECONDS of fuzzing from it; then the
#            parallel-save test under ThreadSanitizer (build-tsan/), TSAN_RUNS times.
#            Each step is timed; the first failure ends the run.
# make demo: install what the build needs (install-deps.sh), build (Release), export samples/ to
#            demo-out/.
# make valgrind: memcheck over the end-to-end and command-line tests of the Release build.
# make test-format: every tracked C/C++ source must be as clang-format writes it (.clang-format);
#            changes nothing.
# make install: build (Release) and install rasterexport and the GDAL plug-in under PREFIX
#               (default /usr/local; DESTDIR is honoured).
# make package: build the Debian package exportformats_<version>_<arch>.deb (prefix /usr) in
#               build-package/, with Debian's hardening flags (dpkg-buildflags).
SHELL := /bin/bash
BUILD ?= build
ASAN_BUILD ?= build-asan
I386_BUILD ?= build-i386
ARM64_BUILD ?= build-arm64
ARM64_SVE_BUILD ?= build-arm64-sve
FUZZ_BUILD ?= build-fuzz
TSAN_BUILD ?= build-tsan
PACKAGE_BUILD ?= build-package
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60
FUZZ_WORKERS ?= 2
TSAN_RUNS ?= 10
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# CI builds treat warnings as errors.
TEST_CMAKE_FLAGS = -DEXPORTFORMATS_WERROR=ON $(CMAKE_FLAGS)
TEST_STEPS ?= deps format release clients package asan i386 arm64 fuzz tsan
# No test may hang a run.
CTEST = ctest --output-on-failure --timeout 900 -j $(JOBS)
VALGRIND_TESTS ?= e2e cli
VALGRIND = valgrind -q --error-exitcode=99 --leak-check=full \
  --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
  --trace-children=yes --suppressions=$(CURDIR)/cmake/valgrind.supp

.PHONY: all deps configure build test test-deps test-release test-clients test-package test-asan test-i386 \
  test-arm64 test-fuzz test-tsan tsan valgrind test-format demo bench install package clean

all: build

# What the build, make demo, make install and make package need.
deps:
	bash scripts/install-deps.sh

# What make test needs on top.
test-deps:
	bash scripts/install-deps.sh --test

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test:
	@summary=""; \
	for step in $(TEST_STEPS); do \
	  echo; echo "======== make test: $$step ========"; \
	  start=$$(date +%s); \
	  if $(MAKE) --no-print-directory test-$$step; then status=passed; else status=FAILED; fi; \
	  seconds=$$(( $$(date +%s) - start )); \
	  summary+=$$(printf '\n  %-8s %-7s %5d s' $$step $$status $$seconds); \
	  echo "======== $$step: $$status in $$seconds s ========"; \
	  if [ $$status = FAILED ]; then echo "make test: FAILED$$summary"; exit 1; fi; \
	done; \
	echo; echo "make test: every step passed$$summary"

test-release: test-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(TEST_CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	$(CTEST) --test-dir $(BUILD)

# The real clients of the GDAL plug-in (gdal_translate, osgeo.gdal, rasterio, QGIS, Dask) and the
# installed layouts (cmake --install, the .deb unpacked), run by pytest against the Release build
# (the plug-in runs inside Python, QGIS and Dask workers, which are not built with the sanitizers);
# every skipped client is listed with its reason (-rs), pytest's summary line closes the step.
test-clients: test-deps package
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(TEST_CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target rasterexport gdal_ExportFormats
	EXPORTFORMATS_BUILD=$(abspath $(BUILD)) EXPORTFORMATS_PACKAGE_BUILD=$(abspath $(PACKAGE_BUILD)) \
	  /usr/bin/python3 -m pytest -p no:cacheprovider -rs -v tests/clients

# Any sanitizer report ends its test with a failure (-fno-sanitize-recover=all, leak detection on).
test-asan: test-deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=address,undefined \
	  -DEXPORTFORMATS_BENCH=OFF $(TEST_CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(CTEST) --test-dir $(ASAN_BUILD)

# The module's home platform is 32-bit. GDAL is left out (libgdal-dev:i386 cannot be installed beside
# the amd64 one), and with it the tests that need it.
test-i386: test-deps
	cmake -S . -B $(I386_BUILD) \
	  $(if $(wildcard $(I386_BUILD)/CMakeCache.txt),,--toolchain cmake/i386-linux-gnu.cmake) \
	  -DCMAKE_BUILD_TYPE=Release -DEXPORTFORMATS_WITH_GDAL=OFF -DEXPORTFORMATS_BENCH=OFF $(TEST_CMAKE_FLAGS)
	cmake --build $(I386_BUILD) -j $(JOBS)
	$(CTEST) --test-dir $(I386_BUILD)

# 64-bit Arm, built like the 32-bit x86 one (clang cross-compiling, cmake/aarch64-linux-gnu.cmake) and
# run under qemu-aarch64 on two emulated CPUs: one with NEON only, and one with SVE (qemu's "max", 512-bit
# vectors) for a build whose baseline is SVE (clang has no run-time dispatch on Arm, so the compiler flags
# choose Highway's targets). Each run names its vector kernel set.
test-arm64: test-deps
	$(call arm64_run,$(ARM64_BUILD),,cortex-a57)
	$(call arm64_run,$(ARM64_SVE_BUILD),-march=armv8.2-a+sve,max)

# $(call arm64_run,build directory,compiler flags,QEMU_CPU)
define arm64_run
	cmake -S . -B $(1) $(if $(wildcard $(1)/CMakeCache.txt),,--toolchain cmake/aarch64-linux-gnu.cmake) \
	  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS="$(2)" -DCMAKE_CXX_FLAGS="$(2)" \
	  -DEXPORTFORMATS_WITH_GDAL=OFF -DEXPORTFORMATS_BENCH=OFF $(TEST_CMAKE_FLAGS)
	cmake --build $(1) -j $(JOBS)
	QEMU_CPU=$(3) qemu-aarch64 -L / $(1)/tests/test_kernels --gtest_filter=KernelTargets.ThereIsAVectorSetOnThisMachine \
	  | grep 'vector kernel set'
	QEMU_CPU=$(3) $(CTEST) --test-dir $(1)
endef

# Any sanitizer report or oracle failure in a fuzz target fails the step (fuzz/run.sh).
test-fuzz: test-deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DSANITIZE=address,undefined -DEXPORTFORMATS_FUZZ=ON \
	  -DEXPORTFORMATS_BENCH=OFF $(TEST_CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) --target fuzz_targets -j $(JOBS)
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_WORKERS)

# Races show up only in some interleavings, so the test runs several times; the first report fails it.
test-tsan: test-deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=thread -DEXPORTFORMATS_BENCH=OFF \
	  $(TEST_CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) --target test_reliability -j $(JOBS)
	@for run in $$(seq $(TSAN_RUNS)); do \
	  TSAN_OPTIONS="suppressions=$(CURDIR)/tests/reliability/tsan.supp halt_on_error=1" \
	    $(TSAN_BUILD)/tests/test_reliability --gtest_filter='ParallelSaves.*' --gtest_brief=1 >$(TSAN_BUILD)/tsan.log 2>&1 \
	    || { cat $(TSAN_BUILD)/tsan.log; echo "tsan: run $$run of $(TSAN_RUNS) FAILED"; exit 1; }; \
	done; echo "tsan: $(TSAN_RUNS) runs without a report"

# The sources of the repository only (git ls-files), never build output; each file that differs is named.
test-format: test-deps
	git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' | xargs -0 clang-format --dry-run -Werror

# make tsan: the parallel-save test under ThreadSanitizer, in its own build directory.
tsan: test-tsan

valgrind: build
	@for name in $(VALGRIND_TESTS); do \
	  echo "======== valgrind: test_$$name ========"; \
	  (cd $(BUILD) && $(VALGRIND) tests/test_$$name --gtest_brief=1) || exit 1; \
	done; echo "valgrind: no leak, no invalid access"

demo: build
	bash scripts/demo.sh $(BUILD)

bench: build
	@echo "benchmarks are in $(BUILD)/bin"

install: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target rasterexport gdal_ExportFormats
	cmake --install $(BUILD)

# Only what the package holds is built (no tests, no benchmarks), with the flags Debian builds its
# packages with (fortify, stack protector, relro and bind-now); cpack strips what it packs.
BUILDFLAG = $(shell DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get $(1) 2>/dev/null)
package: deps
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DEXPORTFORMATS_BENCH=OFF \
	  -DCMAKE_C_FLAGS="$(call BUILDFLAG,CFLAGS) $(call BUILDFLAG,CPPFLAGS)" \
	  -DCMAKE_CXX_FLAGS="$(call BUILDFLAG,CXXFLAGS) $(call BUILDFLAG,CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(call BUILDFLAG,LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(call BUILDFLAG,LDFLAGS)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$(call BUILDFLAG,LDFLAGS)" $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target rasterexport gdal_ExportFormats
	cd $(PACKAGE_BUILD) && cpack -G DEB
	@ls $(PACKAGE_BUILD)/exportformats_*.deb

# The package as Debian's tools see it: no lintian error or warning, the man page and the bash
# completion in it.
test-package: test-deps package
	bash scripts/check-package.sh $(PACKAGE_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(I386_BUILD) $(ARM64_BUILD) $(ARM64_SVE_BUILD) $(FUZZ_BUILD) $(TSAN_BUILD) $(PACKAGE_BUILD) demo-out

