# The two commands of the README, and the rest of the developers' targets.
BUILD ?= build
JOBS ?= $(shell nproc)
# ON (as in CI): every build stops at a compiler warning.
QUORVANE_WERROR ?= OFF
# Each target first installs the Debian packages it lacks (tools/needs).
NEEDS = sh tools/needs
CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVANE_WERROR=$(QUORVANE_WERROR)
# The programs alone need no GoogleTest: a new build directory is made
# without the test suites, which make test adds.
CONFIGURE_PROGRAMS = [ -f $(BUILD)/CMakeCache.txt ] || $(CONFIGURE) -DQUORVANE_TESTS=OFF
BUILD_PROGRAMS = cmake --build $(BUILD) -j $(JOBS) --target quorvane qvcmd

.PHONY: all build test demo install deb clean sanitize fuzz fuzz-smoke bench

all: build

build:
	$(NEEDS) build
	$(CONFIGURE_PROGRAMS)
	$(BUILD_PROGRAMS)

test:
	$(NEEDS) tests
	grep -qx 'QUORVANE_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null || \
	  $(CONFIGURE) -DQUORVANE_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo:
	$(NEEDS) demo
	$(CONFIGURE_PROGRAMS)
	$(BUILD_PROGRAMS)
	sh demo/run-demo.sh $(BUILD) $(BUILD)/demo-run

PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, built by dpkg-buildpackage from a copy of the tree in
# DEB_BUILD (the tree and its build directory stay as they are); the package
# quorvane_VERSION_ARCH.deb is left in DEB_BUILD.
DEB_BUILD ?= build-deb
DEB_SOURCE = $(DEB_BUILD)/quorvane

# The package build runs the test suite unless DEB_BUILD_OPTIONS has nocheck.
deb:
	$(NEEDS) package $(if $(filter nocheck,$(DEB_BUILD_OPTIONS)),build,tests)
	rm -rf $(DEB_BUILD) && mkdir -p $(DEB_SOURCE)
	if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then \
	  git ls-files -z --cached --others --exclude-standard | \
	    tar --null --files-from=- --ignore-failed-read -cf - | tar -xf - -C $(DEB_SOURCE); \
	else \
	  tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C $(DEB_SOURCE); \
	fi
	cd $(DEB_SOURCE) && QUORVANE_WERROR=$(QUORVANE_WERROR) dpkg-buildpackage -us -uc -b -j$(JOBS)
	@ls $(DEB_BUILD)/quorvane_*.deb

clean:
	rm -rf $(BUILD)

# The whole suite in a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer.
# Every process (the tests and the programs they start) writes a finding to a
# report file, so a finding in a child run cannot pass as its exit status.
ASAN_BUILD ?= build-asan
ASAN_REPORTS = $(abspath $(ASAN_BUILD))/sanitizer-reports
SANITIZER_ENV = \
  ASAN_OPTIONS=detect_leaks=1:exitcode=99:log_path=$(ASAN_REPORTS)/asan \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=99:log_path=$(ASAN_REPORTS)/ubsan

sanitize:
	$(NEEDS) tests
	[ -f $(ASAN_BUILD)/CMakeCache.txt ] || \
	  cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON \
	    -DQUORVANE_WERROR=$(QUORVANE_WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	rm -rf $(ASAN_REPORTS) && mkdir -p $(ASAN_REPORTS)
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS); \
	  status=$$?; \
	  if [ -n "$$(ls $(ASAN_REPORTS))" ]; then cat $(ASAN_REPORTS)/*; exit 1; fi; \
	  exit $$status

# libFuzzer targets (clang), each run for FUZZ_SECONDS on a copy of its seed
# corpus in the build directory; the bundled seeds are never changed. The
# corpus and artifact paths are full ones: the platform moves the process
# into the directories the inputs make current.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = line_reader_fuzzer settings_fuzzer area_table_fuzzer ticket_fuzzer
# clang 16 at least: older ones lack the std::source_location the platform uses.
FUZZ_CXX ?= clang++-16
FUZZ_FLAGS = -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 -print_final_stats=1

fuzz:
	$(NEEDS) checks build
	[ -f $(FUZZ_BUILD)/CMakeCache.txt ] || \
	  CXX=$(FUZZ_CXX) cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DQUORVANE_FUZZ=ON -DQUORVANE_SANITIZE=ON -DQUORVANE_TESTS=OFF \
	    -DQUORVANE_WERROR=$(QUORVANE_WERROR)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
	set -e; for target in $(FUZZ_TARGETS); do \
	  corpus=$(abspath $(FUZZ_BUILD))/corpus/$$target; \
	  artifacts=$(abspath $(FUZZ_BUILD))/artifacts/$$target; \
	  mkdir -p $$corpus $$artifacts; cp fuzz/corpus/$$target/* $$corpus/; \
	  echo "== $$target: $(FUZZ_SECONDS) s"; \
	  $(FUZZ_BUILD)/fuzz/$$target $(FUZZ_FLAGS) -artifact_prefix=$$artifacts/ $$corpus; \
	done

fuzz-smoke:
	$(MAKE) fuzz FUZZ_SECONDS=10

# Benchmarks in an optimised build of their own, printed as one table: a run
# placing a 1 GiB file against a 1 KiB run plus mv, whole runs at scale against
# the floor program (system calls counted where strace is installed), start-up
# and peak memory. They print figures and fail nothing; their work files go
# under the build directory, and the tmpfs drives of the moves between two file
# systems into a fresh directory under BENCH_TMPFS, removed however the
# benchmarks end. BENCH_GROUPS names some of the groups (move, scale, fixed, forward,
# check) to run only those.
BENCH_BUILD ?= build-bench
BENCH_TMPFS ?= /dev/shm

bench:
	$(NEEDS) bench build
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BENCH=ON \
	  -DQUORVANE_TESTS=OFF -DQUORVANE_WERROR=$(QUORVANE_WERROR)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target quorvane_bench
	tmpfs=$$(mktemp -d $(BENCH_TMPFS)/quorvane-bench.XXXXXX 2>/dev/null); \
	  trap '[ -z "$$tmpfs" ] || rm -rf "$$tmpfs"' EXIT; trap 'exit 130' INT HUP TERM; \
	  $(BENCH_BUILD)/bench/quorvane_bench $(BENCH_BUILD)/bench-work "$$tmpfs" $(BENCH_GROUPS)
