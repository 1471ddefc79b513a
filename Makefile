# The commands a user types. Everything builds in build/ with CMake.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# make fuzz: a clang build with libFuzzer, each fuzzer run for FUZZ_SECONDS.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZERS = fuzz_sync_track fuzz_choreography fuzz_score
# make sanitize: the whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZE_DIR ?= build-asan

.PHONY: all deps configure build run test bench assets fuzz sanitize clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the demo: the tests, benchmarks and tools wait for make build or make test.
run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target kelvorandum
	./$(BUILD_DIR)/kelvorandum

# Headless: the test set-up chooses SDL's offscreen video and dummy audio drivers.
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

assets: build
	@scripts/make-assets.sh $(BUILD_DIR)

fuzz: deps
	@cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_FUZZ=ON \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZERS)
	@fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# Leaks inside the GL driver and the X and audio libraries are theirs, listed in lsan.supp.
sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && \
		ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp:print_suppressions=0 \
		UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(SANITIZE_DIR)
