# Front end over CMake. `make run` is the main job (serve the sample site),
# `make test` runs every test (plain build, the lint checks, then again
# under ASan + UBSan), the threaded tests under ThreadSanitizer, the browser
# tests, then every fuzzer for 20 seconds. `make lint` checks the
# formatting and runs clang-tidy.

JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
TSAN_BUILD ?= build-tsan
# The tests run under ThreadSanitizer: the ones with threads of their own
# (the HTTP server, the host end to end, the page compiler's, the deadline's
# and the class cache's).
TSAN_TESTS ?= PageHost_(http|app|state)_|PageHost_script_(page_compiler|vbscript_engine)_test|Automation_(deadline|class_cache)_test
# How long `make fuzz` runs each fuzzer.
SECONDS ?= 60
# How many fuzzers run at once.
FUZZ_JOBS ?= $(JOBS)
PORT ?= 8080
BIND ?= 127.0.0.1
# The registry the sample site's server uses: kept in the build folder so
# that running the site leaves the user's own registry alone.
REGISTRY ?= $(BUILD)/registry.db

# Where `make install` puts the programs (PREFIX/bin), the runtime with the
# components (PREFIX/lib/arbora: Arbora.so, ADODB.so, Scripting.so) and the sample site
# (PREFIX/share/arbora).
# DESTDIR, when set, is put in front of every installed path, for packaging.
PREFIX ?= /usr/local

.PHONY: all deps configure build run example install lint test test-plain test-asan test-tsan \
  test-browser test-fuzz fuzz bench clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build site/data/categories.db
	@$(BUILD)/Source/Tools/arbora-regsvr -s --registry $(REGISTRY) $(BUILD)/lib/Arbora.so
	@$(BUILD)/Source/Tools/arbora-regsvr -s --registry $(REGISTRY) $(BUILD)/lib/ADODB.so
	@$(BUILD)/Source/Tools/arbora-regsvr -s --registry $(REGISTRY) $(BUILD)/lib/Scripting.so
	@$(BUILD)/Source/PageHost/app/arbora-host serve --root site --bind $(BIND) --port $(PORT) \
	  --registry $(REGISTRY)

# The sample site's database (categories.asp), made from its SQL once.
site/data/categories.db: site/data/categories.sql
	@rm -f $@
	@python3 -c 'import sqlite3, sys; db = sqlite3.connect(sys.argv[1]); \
	  db.executescript(open(sys.argv[2]).read()); db.commit()' $@ $<

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

example: build
	@$(BUILD)/examples/print_tree

# clang-format over every C++ file, clang-tidy over Source/ (scripts/lint.sh).
lint: configure
	@scripts/lint.sh $(BUILD) $(JOBS)

test: test-plain lint test-asan test-tsan test-browser test-fuzz

test-plain: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Sanitize -DARBORA_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# The whole tree built with clang and -Werror, so that both compilers'
# warnings stay clean, and instrumented by ThreadSanitizer, which runs the
# TSAN_TESTS. A report is a failure (halt_on_error), and nothing is
# suppressed.
test-tsan: deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=TSan -DARBORA_TSAN=ON \
	  -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS)
	@cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

# The sample site in a real browser (Debian's chromium, driven through
# playwright-core; both installed on first use).
test-browser: build
	@BUILD=$(BUILD) tests/browser/run.sh

# The libFuzzer harnesses of fuzz/, built with clang in a folder of their
# own and run for SECONDS each, several at a time; fails on any crash or
# wrong answer (see fuzz/run.sh).
fuzz: deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Fuzz -DARBORA_FUZZ=ON \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target arbora_fuzzers
	@fuzz/run.sh $(FUZZ_BUILD) $(SECONDS) $(FUZZ_JOBS)

# What CI runs after the tests: every fuzzer for 20 seconds, all at once,
# so that the step takes the same time on a machine of any size.
test-fuzz:
	@$(MAKE) --no-print-directory fuzz SECONDS=20 FUZZ_JOBS=8

bench: build
	@$(BUILD)/bench/node_list_bench
	@$(BUILD)/bench/show_bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(TSAN_BUILD)
