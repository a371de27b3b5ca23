# make test: install what is missing, build, run every test through ctest.
# make demo: install what is missing, build (Release), export samples/ to demo-out/.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test demo bench clean

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: build
	bash scripts/demo.sh $(BUILD)

bench: build
	@echo "benchmarks are in $(BUILD)/bin"

clean:
	rm -rf $(BUILD) demo-out

# make tsan: the parallel-save test under ThreadSanitizer, in its own build directory.
.PHONY: tsan
tsan:
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=thread -DEXPORTFORMATS_BENCH=OFF && cmake --build build-tsan --target test_reliability -j $(JOBS) && TSAN_OPTIONS="suppressions=$(CURDIR)/tests/reliability/tsan.supp halt_on_error=1" build-tsan/tests/test_reliability --gtest_filter='ParallelSaves.*'
