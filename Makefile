# Front end over CMake. `make run` is the main job (serve the sample site),
# `make test` runs every test (plain build, then again under ASan + UBSan).

JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
PORT ?= 8080
BIND ?= 127.0.0.1
# The registry the sample site's server uses: kept in the build folder so
# that running the site leaves the user's own registry alone.
REGISTRY ?= $(BUILD)/registry.db

# Where `make install` puts the programs (PREFIX/bin), the runtime with the
# component (PREFIX/lib/arbora) and the sample site (PREFIX/share/arbora).
# DESTDIR, when set, is put in front of every installed path, for packaging.
PREFIX ?= /usr/local

.PHONY: all deps configure build run example install test test-plain test-asan test-browser bench clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/Source/Tools/arbora-regsvr -s --registry $(REGISTRY) $(BUILD)/lib/Arbora.so
	@$(BUILD)/Source/PageHost/app/arbora-host serve --root site --bind $(BIND) --port $(PORT) \
	  --registry $(REGISTRY)

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

example: build
	@$(BUILD)/examples/print_tree

test: test-plain test-asan test-browser

test-plain: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Sanitize -DARBORA_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# The sample site in a real browser (Debian's chromium, driven through
# playwright-core; both installed on first use).
test-browser: build
	@BUILD=$(BUILD) tests/browser/run.sh

bench: build
	@$(BUILD)/bench/node_list_bench
	@$(BUILD)/bench/show_bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
