# Every target sets itself up: missing Debian packages are installed first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/src/brindova

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@scripts/run-bench $(BUILD)

clean:
	rm -rf $(BUILD)

FUZZ_SECONDS ?= 60
FUZZ_BUILD ?= build-fuzz

.PHONY: fuzz
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBRINDOVA_FUZZ=ON \
	  -DBRINDOVA_GUI=OFF -DBRINDOVA_TESTS=OFF -DBRINDOVA_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

V3_BUILD ?= build-x86-64-v3

# The codec as a distribution that targets x86-64-v3 builds it (AVX2 for all
# code): the cipher tests, and the check that the SHA-extension object kept
# its legacy encoding whatever CXXFLAGS say.
.PHONY: test-x86-64-v3
test-x86-64-v3: deps
	@CXXFLAGS=-march=x86-64-v3 CFLAGS=-march=x86-64-v3 cmake -S . -B $(V3_BUILD) -G Ninja \
	  -DBRINDOVA_GUI=OFF -DBRINDOVA_BENCH=OFF >/dev/null
	@cmake --build $(V3_BUILD) -j $(JOBS)
	@cd $(V3_BUILD) && ctest --output-on-failure -j $(JOBS) -L cipher --no-tests=error

SANITIZE_BUILD ?= build-sanitize

# The whole suite, window tests included, with AddressSanitizer and UBSan.
# The windowed program runs without leak checking: Mesa unloads its driver at
# exit and leaves allocations whose stacks can no longer be named or
# suppressed. Leaks of our own code are checked by the unit and headless UI
# tests (and by make memcheck). The window tests wait on real time, which a
# sanitized build under load can overrun: a failed test gets one more try.
.PHONY: test-sanitize
test-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDOVA_SANITIZE=ON \
	  -DBRINDOVA_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer.supp:print_suppressions=0 \
	  WINDOW_ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --repeat until-pass:2

# The Debian package, validated, unpacked into a scratch root and smoke-tested.
.PHONY: package
package: build
	@cd $(BUILD) && cpack -G DEB >/dev/null && ls brindova_*.deb
	@scripts/check-package $(BUILD)

# The codec and application tests under valgrind's memcheck.
.PHONY: memcheck
memcheck: build
	@for t in cipher_tests app_tests; do \
	  valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
	    --quiet $(BUILD)/tests/$$t --gtest_brief=1 $(MEMCHECK_FILTER) || exit 1; \
	done

# The browser page: build/web/brindova.html, one file that works offline.
.PHONY: web
web: configure
	@cmake --build $(BUILD) --target web
