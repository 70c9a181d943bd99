# The two commands of the README: `make demo` and `make test`.
# Both install what a fresh machine lacks (Debian packages), then build with CMake.

PACKAGES := cmake g++ make pkg-config libsqlite3-dev zlib1g-dev libgtest-dev
# sqlite3: tests edit fixture databases with the command-line shell.
PACKAGES += sqlite3
# dpkg-dev: the package's library dependencies; groff-base: the manual page check;
# lintian: the package check runs Debian's package checker on the package.
PACKAGES += dpkg-dev groff-base lintian
# python3-jsonschema: validates the JSON report against its schema; chromium: the HTML
# report's headless-browser test.
PACKAGES += python3-jsonschema chromium
# zdx import: GMime parses MIME, libcrypto computes SHA-256 content digests.
PACKAGES += libgmime-3.0-dev libssl-dev
# The import tests: real mail from Python's and a Go mail library's test suites, read
# independently by a Python script with the standard email package.
PACKAGES += python3 libpython3.11-testsuite golang-github-jhillyerd-enmime-dev
# velkest-cluster: the merge on a ClickHouse cluster; its test starts two local shards.
PACKAGES += clickhouse-server clickhouse-client
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
DEMO_DIR ?= demo
PREFIX ?= /usr/local
# Warnings fail the build in make test (and so in CI); a plain build only shows them.
WERROR ?= OFF

.PHONY: all deps build build-asan build-tsan test test-release test-asan test-tsan check demo install package clean format

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) apt-get update -qq && $(SUDO) env DEBIAN_FRONTEND=noninteractive \
	    apt-get install -y -qq $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKEST_WERROR=$(WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELKEST_SANITIZE=ON -DVELKEST_WERROR=$(WERROR) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)

build-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKEST_TSAN=ON -DVELKEST_WERROR=$(WERROR) >/dev/null
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target test_threads

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest --output-on-failure -j $(JOBS)

# The tests that run threads (label "threads"), under ThreadSanitizer.
test-tsan: build-tsan
	cd $(TSAN_BUILD) && G_SLICE=always-malloc \
	  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" \
	  ctest --output-on-failure -j $(JOBS) -L threads

# The quick loop while working: the release build, its unit, end-to-end and examples
# tests; not the sanitizer builds, the cluster test (it starts ClickHouse servers) or the
# install and package test. `make test` remains the gate.
check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -E '^(Cluster|Install)\.'

# Every test, in a normal build and again under ASan+UBSan, and the threaded ones under
# ThreadSanitizer, with warnings as errors.
test:
	$(MAKE) --no-print-directory test-release test-asan test-tsan WERROR=ON

# A small generated server in $(DEMO_DIR), scanned as the data directory; the report on
# the console and as a web page. The build is quiet: its output is shown only when it
# fails.
demo:
	@log=$$(mktemp); \
	if ! $(MAKE) --no-print-directory build >$$log 2>&1; then \
	  cat $$log; rm -f $$log; echo "make demo: the build failed (output above)" >&2; exit 1; \
	fi; rm -f $$log
	@if [ ! -d $(DEMO_DIR) ]; then \
	  $(BUILD)/zdx gen $(DEMO_DIR) --databases 12 --attachments 400 --duplicates 30 \
	    --seed 7 >/dev/null || exit 1; \
	fi
	@ZDX_DATA_DIR=$(DEMO_DIR) VELKEST_HTML=$(DEMO_DIR)/report.html $(BUILD)/velkest
	@echo "The same report as a web page: $(DEMO_DIR)/report.html"

# velkest, zdx, their manual pages and the README under $(PREFIX) (DESTDIR honoured).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# The Debian package, velkest_<version>_<arch>.deb, in this directory:
# apt install ./velkest_*.deb
package: build
	cd $(BUILD) && cpack -G DEB -B $(CURDIR)/$(BUILD)/package >/dev/null
	cp $(BUILD)/package/velkest_*.deb .
	@ls velkest_*.deb

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)

# --- Reliability checks (not part of `make test`) ---
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
.PHONY: fuzz memcheck

# Each fuzz target, built with clang and libFuzzer (ASan+UBSan), runs FUZZ_SECONDS.
# Inputs that crash, leak or hang are kept in fuzz/crashes/ and replayed by `make test`.
fuzz: deps
	@dpkg -s clang >/dev/null 2>&1 || { $(SUDO) apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang; }
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKEST_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  "-DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link,address,undefined" \
	  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
	  >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_datafile fuzz_database fuzz_cmdline fuzz_mail \
	  fuzz_mail_base64 fuzz_mail_plain
	fuzz/run_fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The end-to-end tests with every velkest run under Valgrind memcheck.
memcheck: build
	@dpkg -s valgrind >/dev/null 2>&1 || { $(SUDO) apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq valgrind; }
	tools/memcheck $(BUILD)
