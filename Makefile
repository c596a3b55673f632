# Entry points for people and CI. Each target installs what is missing first.
#   make test   install, build every preset, run every test
#   make run    install, build, start the wizard under Wine
#   make bench  install, build, run the engine benchmarks per stage, then eon against
#               its peers (bench/compare; BENCH_ARGS="--reps 3 --only text" for less)
#   make screenshots  install, build, walk through the wizard and refresh docs/*.png
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: deps native win32 test test-native test-win32 run screenshots bench clean

deps:
	@bash scripts/install-deps.sh

native: deps
	cmake --preset native >/dev/null
	cmake --build --preset native -j $(JOBS)

win32: deps
	cmake --preset win32 >/dev/null
	cmake --build --preset win32 -j $(JOBS)

test-native: native
	ctest --preset native -j $(JOBS)

test-win32: win32
	ctest --preset win32

test: test-native test-win32

run: win32
	@bash scripts/run-wizard.sh

screenshots: win32
	@bash scripts/docs-screenshots.sh build/win32

bench: native
	./build/native/bin/eon_bench --benchmark_min_time=0.2
	python3 bench/compare $(BENCH_ARGS)

clean:
	rm -rf build
