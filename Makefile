# Entry points for people and CI. Each target installs what is missing first, except
# make cli-build, make install, make uninstall and make deb, which never install packages.
#   make test   install, build every preset, run every test
#   make run    install, build, start the wizard under Wine
#   make bench  install, build, run the engine benchmarks per stage, then eon against
#               its peers, in pipelines, against the machine's own limit and on 4 cores
#               (bench/compare; BENCH_ARGS="--reps 3 --only text" for less), then the
#               5 GB round trips (bench/compare --big: skipped, saying why, without the
#               disk space), then the engine's speed by thread count on the text
#               corpus, then the wizard under Wine on 2 GiB - 1 bytes (how long its
#               window stays busy)
#   make screenshots  install, build, walk through the wizard and refresh docs/*.png
#   make fuzz   install, build the libFuzzer targets (clang), run them for FUZZ_SECONDS
#               (default 180) each, pooled and shared out by weight (fuzz/run.sh), with
#               FUZZ_JOBS workers (default 1), keep new corpus inputs
#   make fuzz32 the same with the targets built as 32-bit programs
#   make format        rewrite every C++ source in the house style (.clang-format)
#   make format-check  fail, naming the files, where a source is not in that style
#   make cli    install only the command-line tool's build packages, build the tool
#               alone into build/cli (no tests, benchmarks or fuzzing)
#   make cli-build     the same build, installing nothing
#   make install       build the tool as make cli does but installing nothing (what
#               is missing is named, and make deps-cli installs it), then install
#               under PREFIX (default /usr/local), staged under DESTDIR when given:
#               bin/eon with eoncat and uneon linked to it, its manual pages and its
#               bash completion, and the library libeon (include/eon.h, lib/libeon.a,
#               lib/libeon.so*, lib/pkgconfig/eon.pc, lib/cmake/eon/, its pages in man3)
#   make uninstall     remove what make install put under the same PREFIX and DESTDIR,
#               and the folders it made that are left empty
#   make deb    the same build, staged as make install PREFIX=/usr stages it, as the
#               Debian package build/deb/eon_VERSION_ARCH.deb (ARCH: this machine's)
#   make win-zip       install, build the win32 preset, pack eon.exe, eonwiz.exe, the
#               library (lib/libeon.a, include/eon.h), the license and
#               README-windows.txt into build/win32/eon-VERSION-win32.zip
#   make deps, make deps-cli  install the packages of every preset, of the tool alone
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
# The destination root as an install records it and make uninstall finds it: DESTDIR
# (a relative one taken from here, not from the build folder) and PREFIX, normalised.
INSTALL_DESTDIR = $(if $(DESTDIR),$(abspath $(DESTDIR)))
INSTALL_PREFIX = $(abspath $(PREFIX))

.PHONY: deps deps-cli cli cli-build install uninstall deb win-zip native win32 asan debug native32 \
        tsan fuzz-build test test-native test-win32 test-asan test-debug test-native32 test-tsan \
        fuzz fuzz32-build fuzz32 run screenshots bench clean format format-check

deps:
	@bash scripts/install-deps.sh

deps-cli:
	@bash scripts/install-deps.sh --cli

# The developers' entry: what the tool's build needs is installed first.
cli: deps-cli
	@$(MAKE) --no-print-directory cli-build

# The tool alone into build/cli without installing anything, for make install and
# make deb (a packager's build must not run the package installer): a build tree that
# is there, or a new one where this machine has what it takes; otherwise the check
# names what is missing and stops.
cli-build:
	@[ -f build/cli/CMakeCache.txt ] || bash scripts/install-deps.sh --cli --check
	cmake --preset cli >/dev/null
	cmake --build --preset cli -j $(JOBS)

# The same rules as "cmake --install" on any build tree.
install: cli-build
	DESTDIR="$(INSTALL_DESTDIR)" cmake --install build/cli --prefix "$(INSTALL_PREFIX)"

uninstall:
	@bash scripts/uninstall.sh build/cli/install-records "$(INSTALL_DESTDIR)$(INSTALL_PREFIX)"

deb: cli-build
	@bash packaging/deb.sh build/cli build/deb

win-zip: win32
	@bash packaging/win_zip.sh build/win32 build/win32

native: deps
	cmake --preset native >/dev/null
	cmake --build --preset native -j $(JOBS)

win32: deps
	cmake --preset win32 >/dev/null
	cmake --build --preset win32 -j $(JOBS)

# The engine and the tool under AddressSanitizer and UBSan, and a 32-bit Linux build.
asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

# The same with the engine's assertions on (-O2 as asan), so they run on every test
# and on every fuzz corpus file.
debug: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)

native32: deps
	cmake --preset native32 >/dev/null
	cmake --build --preset native32 -j $(JOBS)

# The engine's tests that run threads, and part of the block fuzz corpus (compressed
# and restored on three threads), under ThreadSanitizer: the engine tests alone are
# built.
tsan: deps
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS)

fuzz-build: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

test-native: native
	ctest --preset native -j $(JOBS)

test-asan: asan
	ctest --preset asan -j $(JOBS)

test-debug: debug
	ctest --preset debug -j $(JOBS)

test-native32: native32
	ctest --preset native32 -j $(JOBS)

test-tsan: tsan
	ctest --preset tsan -j $(JOBS)

# The native tool too: the win32 suite checks that eon.exe writes its very bytes.
test-win32: win32 native
	ctest --preset win32

# The win32 suite holds the engine's tests too: they run under Wine there. The
# sanitizers run in the debug suite, at the asan suite's -O2 with the assertions on,
# so that suite alone covers what both would (make test-asan still runs the other).
test: test-native test-native32 test-debug test-tsan test-win32

fuzz: fuzz-build
	@bash fuzz/run.sh

fuzz32-build: deps
	cmake --preset fuzz32 >/dev/null
	cmake --build --preset fuzz32 -j $(JOBS)

fuzz32: fuzz32-build
	@FUZZ_PRESET=fuzz32 bash fuzz/run.sh

run: win32
	@bash scripts/run-wizard.sh

screenshots: win32
	@bash scripts/docs-screenshots.sh build/win32

bench: native win32
	./build/native/bin/eon_bench --benchmark_min_time=0.2
	python3 bench/compare $(BENCH_ARGS)
	python3 bench/compare --big
	./build/native/bin/eon_throughput --reps 3 --threads 1,2,4,8,0 build/bench-corpus/text-100000000
	bash tests/e2e/wizard_e2e.sh build/win32/bin/eonwiz.exe build/win32/bin/e2e_probe.exe large

# Every C++ source that git knows, so build trees and scratch files never count.
FORMAT_SOURCES = git ls-files -z -- '*.cpp' '*.h'

format: deps
	python3 scripts/house_style.py
	$(FORMAT_SOURCES) | xargs -0 clang-format -i

format-check: deps
	@python3 scripts/house_style.py --check
	@$(FORMAT_SOURCES) | xargs -0 clang-format --dry-run --Werror
	@echo "format-check: every source is in the house style"

clean:
	rm -rf build
