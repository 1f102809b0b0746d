# Every target sets itself up: the Debian packages it needs and lacks are
# installed first, by group (scripts/install-deps).
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

# What `make run` builds: the window alone. Everything else adds to it.
WINDOW_OPTIONS := -DBRINDOVA_TESTS=OFF -DBRINDOVA_BENCH=OFF -DBRINDOVA_WEB=OFF
FULL_OPTIONS := -DBRINDOVA_TESTS=ON -DBRINDOVA_BENCH=ON -DBRINDOVA_WEB=ON

.PHONY: all deps configure build run test bench clean window-build

all: build

deps:
	@scripts/install-deps window test web

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(FULL_OPTIONS) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The window's packages and the program alone. A build directory configured
# before keeps its options, so a `make run` after `make test` rebuilds nothing.
window-build:
	@scripts/install-deps window
	@[ -f $(BUILD)/CMakeCache.txt ] || \
	  cmake -S . -B $(BUILD) -G Ninja $(WINDOW_OPTIONS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target brindova

run: window-build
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
fuzz:
	@scripts/install-deps fuzz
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
test-x86-64-v3:
	@scripts/install-deps test
	@CXXFLAGS=-march=x86-64-v3 CFLAGS=-march=x86-64-v3 cmake -S . -B $(V3_BUILD) -G Ninja \
	  -DBRINDOVA_GUI=OFF -DBRINDOVA_BENCH=OFF >/dev/null
	@cmake --build $(V3_BUILD) -j $(JOBS)
	@cd $(V3_BUILD) && ctest --output-on-failure -j $(JOBS) -L cipher --no-tests=error

SANITIZE_BUILD ?= build-sanitize

# The whole suite, window tests included, with AddressSanitizer and UBSan.
# The windowed program runs without leak checking: Mesa unloads its driver at
# exit and leaves allocations whose stacks can no longer be named or
# suppressed. Leaks of our own code are checked by the unit and headless UI
# tests (and by make memcheck). Only the window tests labelled
# retry_under_asan (tests/CMakeLists.txt) get a second try: they wait on real
# time that a sanitized build under load can overrun.
.PHONY: test-sanitize
test-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDOVA_SANITIZE=ON \
	  -DBRINDOVA_BENCH=OFF -DBRINDOVA_WEB=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && \
	  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer.supp:print_suppressions=0 \
	    WINDOW_ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 && \
	  ctest --output-on-failure -j $(JOBS) -LE retry_under_asan && \
	  ctest --output-on-failure -L retry_under_asan --repeat until-pass:2

# The Debian package, validated, unpacked into a scratch root and smoke-tested.
.PHONY: package
package: window-build
	@scripts/install-deps package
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
web:
	@scripts/install-deps window web
	@cmake -S . -B $(BUILD) -G Ninja $(if $(wildcard $(BUILD)/CMakeCache.txt),,$(WINDOW_OPTIONS)) \
	  -DBRINDOVA_WEB=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) --target web
