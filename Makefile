# The two commands a newcomer types: `make run` and `make test`.
#   make run        build the program alone and start it
#   make test       every test (ctest, the package checks among them; then the sanitizer
#                   build and a short fuzzing spell)
#   make package    the Debian package build/zunpako_<version>_<arch>.deb
#   make bench      the benchmarks' table
#   make fuzz       each fuzz target for FUZZ_SECONDS
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# The sanitizer build and the fuzz targets live beside the main build.
ASAN_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 300
# The benchmarks build in Release, apart from the others.
BENCH_DIR ?= build-release
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# ZUNPAKO_WERROR=ON builds with warnings as errors (.ci/run exports it; make
# passes it to every build it configures).
ZUNPAKO_WERROR ?= OFF

.PHONY: all setup configure build program run test clean sanitize-test fuzz-build fuzz-smoke fuzz bench package FORCE

all: build

# scripts/setup asks dpkg whether every package is there. make runs it when no
# stamp says it has (a fresh clone, after make clean) or when scripts/setup
# changed since; `make setup` asks dpkg in any case.
SETUP_STAMP = $(BUILD_DIR)/.setup-stamp

setup:
	@scripts/setup
	@mkdir -p $(BUILD_DIR) && sha256sum scripts/setup > $(SETUP_STAMP)

$(SETUP_STAMP): scripts/setup
	@mkdir -p $(@D)
	@sha256sum --status -c $@ 2>/dev/null || scripts/setup
	@sha256sum scripts/setup > $@

# Each build folder is configured once: again only when the options given
# here change (<folder>/.make-options, rewritten only when they differ); a
# changed CMakeLists.txt makes cmake --build configure again by itself.
define configure_once
	@mkdir -p $(@D)
	@$(1) cmake -S $(2) -B $(@D) $(3) >/dev/null
	@touch $@
endef

%/.make-options: FORCE
	@mkdir -p $(@D)
	@echo '$(OPTIONS_$*)' | cmp -s - $@ || echo '$(OPTIONS_$*)' > $@

OPTIONS_$(BUILD_DIR) = -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DZUNPAKO_WERROR=$(ZUNPAKO_WERROR)
OPTIONS_$(ASAN_DIR) = -DCMAKE_BUILD_TYPE=Debug -DZUNPAKO_SANITIZE=ON -DZUNPAKO_WERROR=$(ZUNPAKO_WERROR)
OPTIONS_$(FUZZ_DIR) = -DZUNPAKO_WERROR=$(ZUNPAKO_WERROR)
OPTIONS_$(BENCH_DIR) = -DCMAKE_BUILD_TYPE=Release

$(BUILD_DIR)/CMakeCache.txt: $(SETUP_STAMP) $(BUILD_DIR)/.make-options
	$(call configure_once,,.,$(OPTIONS_$(BUILD_DIR)))

$(ASAN_DIR)/CMakeCache.txt: $(SETUP_STAMP) $(ASAN_DIR)/.make-options
	$(call configure_once,,.,$(OPTIONS_$(ASAN_DIR)))

# libFuzzer comes with clang; the fuzz targets are a project of their own.
$(FUZZ_DIR)/CMakeCache.txt: $(SETUP_STAMP) $(FUZZ_DIR)/.make-options
	$(call configure_once,CC=clang CXX=clang++,fuzz,$(OPTIONS_$(FUZZ_DIR)))

$(BENCH_DIR)/CMakeCache.txt: $(SETUP_STAMP) $(BENCH_DIR)/.make-options
	$(call configure_once,,.,$(OPTIONS_$(BENCH_DIR)))

configure: $(BUILD_DIR)/CMakeCache.txt

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The program and what its own build runs, without the tests and benchmarks.
program: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target Zunpako

# Without a desktop there is nothing to show the window on: said before
# anything is built. A platform of the user's own (QT_QPA_PLATFORM) is theirs
# to answer for.
run:
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ] && [ -z "$$QT_QPA_PLATFORM" ]; then \
	  echo "make run: no desktop: neither DISPLAY nor WAYLAND_DISPLAY is set, so Zunpako has nowhere to show its window"; \
	  exit 1; fi
	@$(MAKE) --no-print-directory program
	@$(BUILD_DIR)/Zunpako

# Every test; then the core and widget tests once more under the sanitizers,
# and each fuzz target for a short spell.
test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory sanitize-test fuzz-smoke

sanitize-test: $(ASAN_DIR)/CMakeCache.txt
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	@cd $(ASAN_DIR) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) -L 'core|gui'

fuzz-build: $(FUZZ_DIR)/CMakeCache.txt
	@cmake --build $(FUZZ_DIR) -j $(JOBS)

fuzz-smoke: fuzz-build
	@python3 fuzz/run.py --build $(FUZZ_DIR) --seconds 20 --parallel $(JOBS)

fuzz: fuzz-build
	@python3 fuzz/run.py --build $(FUZZ_DIR) --seconds $(FUZZ_SECONDS) --parallel $(JOBS)

# One table of every figure beside its floor or peer (bench/README.md).
bench: $(BENCH_DIR)/CMakeCache.txt
	@cmake --build $(BENCH_DIR) -j $(JOBS) --target Zunpako FilesBench PaperBench TickRate MinimalWindow
	@python3 -m bench.run --build $(BENCH_DIR)

# The Debian package, from a build of its own without tests and benchmarks
# ($(BUILD_DIR)/package); install it with sudo apt install ./$(BUILD_DIR)/zunpako_*.deb.
package: $(SETUP_STAMP)
	@scripts/package $(BUILD_DIR)

clean:
	@rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR) $(BENCH_DIR)
