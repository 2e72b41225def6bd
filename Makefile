# The README's commands: `make run` starts the window, `make test` builds and runs every test.
# Both install what is missing first (scripts/setup.sh).
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup build test run

all: build

setup:
	@bash scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j$(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

run: build
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY$$QT_QPA_PLATFORM" ]; then \
	    echo "No display to show the window on: run it as 'xvfb-run make run'," \
	        "or set DISPLAY to an X server." >&2; exit 1; fi
	$(BUILD)/ui/Vellaro

# The engine, vellaro-convert.exe and their tests as 32-bit Windows programs, cross-built
# with MinGW-w64 and run under Wine in a prefix of their own (scripts/setup-windows.sh
# installs both). The window and the benchmarks are not built for Windows here.
WINDOWS_BUILD ?= $(BUILD)-win
WINE_RUN = env;-u;DISPLAY;-u;WAYLAND_DISPLAY;WINEPREFIX=$(abspath $(WINDOWS_BUILD))/wineprefix;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;wine

.PHONY: setup-windows windows test-windows

setup-windows:
	@bash scripts/setup-windows.sh

windows: setup-windows
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake \
	    -DVELLARO_WINDOW=OFF -DVELLARO_BENCH=OFF -DVELLARO_GTEST_SOURCES=/usr/src/googletest \
	    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST "-DCMAKE_CROSSCOMPILING_EMULATOR=$(WINE_RUN)"
	cmake --build $(WINDOWS_BUILD) -j$(JOBS)

test-windows: windows
	bash scripts/test-windows.sh $(WINDOWS_BUILD) $(JOBS)

test: test-windows

# The whole test suite again under AddressSanitizer and UndefinedBehaviorSanitizer, in a
# build folder of its own; any report fails the run. The window is tested in the main build.
SANITIZE_BUILD ?= $(BUILD)-asan
# libFuzzer targets (fuzz/), built with clang++ apart from the main build. `make test` runs
# each for FUZZ_SECONDS, `make fuzz` for FUZZ_LONG_SECONDS.
FUZZ_BUILD ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 10
FUZZ_LONG_SECONDS ?= 600

.PHONY: test-sanitize fuzz-build test-fuzz fuzz

test-sanitize: setup
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DVELLARO_SANITIZE=address,undefined -DVELLARO_WINDOW=OFF -DVELLARO_BENCH=OFF
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	    ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j$(JOBS)

fuzz-build: setup
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j$(JOBS)

test-fuzz: fuzz-build
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz: fuzz-build
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_LONG_SECONDS)

test: test-sanitize test-fuzz

# Throughput and peak memory of vellaro-convert on large generated inputs, next to wc -l
# (bench/run.sh; RUNS=n sets the timed runs, 5 by default). The inputs are made once into
# bench/data/.
.PHONY: bench

bench: build
	bash bench/run.sh $(BUILD)
