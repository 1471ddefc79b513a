# The commands a user types. Everything builds in build/ with CMake.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# make fuzz: a clang build with libFuzzer, each fuzzer run for FUZZ_SECONDS.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZERS = fuzz_sync_track fuzz_choreography fuzz_score
# make sanitize: the whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZE_DIR ?= build-asan

.PHONY: all deps configure build run test bench assets dist package fuzz sanitize clean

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

# The whole suite instrumented. The driver's JIT frees with free() what it made with new, so that
# check is off; a preloaded no-op dlclose keeps the GL driver mapped until LeakSanitizer names its
# frames at exit. What belongs to system and third-party libraries is listed in tests/sanitizer/.
SANITIZE_ENV = LD_PRELOAD=$(CURDIR)/$(SANITIZE_DIR)/libkeep-loaded.so \
	ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0:alloc_dealloc_mismatch=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$(CURDIR)/tests/sanitizer/ubsan.supp

sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@cc -shared -fPIC -O2 -Wall -Wextra -o $(SANITIZE_DIR)/libkeep-loaded.so tests/sanitizer/keep_loaded.c
	cd $(SANITIZE_DIR) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

# The party archive: build/kelvorandum-linux-x86_64.tar.gz (demo, Data/, run.sh, README.txt).
dist: build
	@cmake --build $(BUILD_DIR) --target dist

# The Debian package, made by CPack: build/kelvorandum_<version>_<arch>.deb.
package: build
	@cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(SANITIZE_DIR)
