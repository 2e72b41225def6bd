# The README's commands: `make run` starts the window, `make test` builds and runs every test.
# Both install what is missing first (scripts/setup.sh).
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup build test test-native run

all: build

setup:
	@bash scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j$(JOBS)

# Every step in turn, the native suite first, going on after a failure so that none hides
# another's result; ends with which steps passed, failed or were skipped.
test: setup
	@MAKE="$(MAKE)" BUILD=$(BUILD) WINDOWS_BUILD=$(WINDOWS_BUILD) \
	    WINDOWS64_BUILD=$(WINDOWS64_BUILD) WEB_BUILD=$(WEB_BUILD) JOBS=$(JOBS) \
	    bash scripts/run-tests.sh

test-native: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# The Debian package, $(BUILD)/vellaro_VERSION_amd64.deb, of what `cmake --install` installs.
.PHONY: package test-install
package: build
	cd $(BUILD) && cpack -G DEB

# Installs into a temporary DESTDIR and checks the installed programs, the menu entry, the
# icon, the manual pages and the package (scripts/test-install.sh).
test-install: package
	bash scripts/test-install.sh $(BUILD)

# Asks for a display before installing or building anything, then builds only the window.
run:
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY$$QT_QPA_PLATFORM" ]; then \
	    echo "make run: there is no display to show the window on (DISPLAY and" \
	        "WAYLAND_DISPLAY are not set); nothing was built." >&2; \
	    echo "  Without a display, convert from the command line: 'make vellaro-convert'," \
	        "then '$(BUILD)/cli/vellaro-convert --help'." >&2; \
	    echo "  To run the window on a virtual screen nobody sees: 'xvfb-run make run'." >&2; \
	    exit 1; fi
	@bash scripts/setup.sh
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j$(JOBS) --target Vellaro
	$(BUILD)/ui/Vellaro

# The command-line converter alone, for machines without a display.
.PHONY: vellaro-convert
vellaro-convert: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j$(JOBS) --target vellaro-convert

# The engine, vellaro-convert.exe and their tests as Windows programs, cross-built with
# MinGW-w64 in two widths from the same sources: 32-bit (WINDOWS_BUILD), the one shipped,
# and 64-bit (WINDOWS64_BUILD), which runs where the kernel refuses 32-bit programs. Each is
# tested under Wine of its width in a prefix of its own (scripts/setup-windows.sh installs
# them). WIN32_RUN=no skips the 32-bit run as if the machine could not run it. The window
# and the benchmarks are not built for Windows here.
WINDOWS_BUILD ?= $(BUILD)-win
WINDOWS64_BUILD ?= $(BUILD)-win64

# $(call windows_build,FOLDER,PROCESSOR,WIDTH)
define windows_build
	cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-$(2).cmake \
	    -DVELLARO_WINDOW=ON -DVELLARO_BENCH=OFF -DVELLARO_GTEST_SOURCES=/usr/src/googletest \
	    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
	    "-DCMAKE_CROSSCOMPILING_EMULATOR=bash;$(CURDIR)/scripts/wine.sh;$(3);$(abspath $(1))/wineprefix"
	cmake --build $(1) -j$(JOBS)
endef

.PHONY: setup-windows windows windows-32 windows-64 test-windows test-windows-32 test-windows-64

setup-windows:
	@bash scripts/setup-windows.sh

windows: windows-32 windows-64

windows-32: setup-windows
	$(call windows_build,$(WINDOWS_BUILD),i686,32)

windows-64: setup-windows
	$(call windows_build,$(WINDOWS64_BUILD),x86_64,64)

# The Windows download: $(WINDOWS_BUILD)/Vellaro-VERSION-win32.zip.
.PHONY: windows-package
windows-package: windows-32
	bash scripts/windows-package.sh $(WINDOWS_BUILD)

# A skipped 32-bit run (status 77) is not a failure here; scripts/run-tests.sh reports it.
test-windows-32: windows-package
	@bash scripts/test-windows.sh 32 $(WINDOWS_BUILD) $(JOBS) || [ $$? -eq 77 ]

test-windows-64: windows-64
	bash scripts/test-windows.sh 64 $(WINDOWS64_BUILD) $(JOBS)

test-windows: test-windows-64 test-windows-32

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

# Throughput and peak memory of vellaro-convert on large generated inputs, next to wc -l
# (bench/run.sh; RUNS=n sets the timed runs, 5 by default). The inputs are made once into
# bench/data/.
.PHONY: bench

# Then the 1 GB ticker file converted by the WebAssembly engine under node, next to
# vellaro-convert with the same kernel forced (bench/web.sh), and the peak memory on lines
# of hundreds of megabytes (bench/long_lines.sh).
bench: build web
	bash bench/run.sh $(BUILD)
	bash bench/web.sh $(BUILD) $(WEB_BUILD)
	bash bench/long_lines.sh $(BUILD)

# Peak memory of vellaro-convert on lines of 100 MB to 1 GB, made in a temporary folder
# (about 2.3 GB on disk at most); fails when a peak is over 16 MiB.
.PHONY: bench-long-lines
bench-long-lines: build
	bash bench/long_lines.sh $(BUILD)

# Line and branch coverage of conversion/ and cli/ by the native suite, built with clang in a
# folder of its own (scripts/coverage.sh); the HTML report is $(COVERAGE_BUILD)/coverage/.
COVERAGE_BUILD ?= $(BUILD)-coverage

.PHONY: coverage

coverage: setup
	bash scripts/coverage.sh $(COVERAGE_BUILD) $(JOBS)

# The browser page (web/): the engine and the window's form built to WebAssembly with
# Debian's emscripten in WEB_BUILD, and the page with its worker and chart bundled into
# WEB_BUILD/site/, static files only. `make web-run` serves them on 127.0.0.1 (WEB_PORT)
# and prints the address. scripts/setup-web.sh installs what they need.
WEB_BUILD ?= build-web
WEB_PORT ?= 8025
# emscripten's own tools need Debian's node modules, which node does not search by itself.
WEB_ENV = NODE_PATH=/usr/share/nodejs

.PHONY: setup-web web web-run test-web web-screenshot

setup-web:
	@bash scripts/setup-web.sh

web: setup-web
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j$(JOBS)
	node web/build.mjs $(WEB_BUILD)

web-run: web
	node web/serve.mjs $(WEB_BUILD)/site $(WEB_PORT)

# The README's picture of the page with a chart, docs/web.png.
web-screenshot: web
	node web/screenshot.mjs $(WEB_BUILD)

# The engine under node against the examples, then the page in Debian's Chromium, headless;
# a large file's download is held to vellaro-convert's output.
test-web: web vellaro-convert
	bash scripts/test-web.sh $(WEB_BUILD) $(BUILD)
