# Shortcuts over the CMake presets; `make run` and `make test` do all set-up themselves.
ARGS ?= --record out/f%05d.png

.PHONY: run test build deps bench dos format clean

deps:
	@scripts/install-deps

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default

run: build
	@mkdir -p out
	build/default/intro $(ARGS)

test: deps
	cmake --preset default >/dev/null
	cmake --build --preset default
	ctest --preset default
	cmake --preset asan >/dev/null
	cmake --build --preset asan
	ctest --preset asan

bench: build
	build/default/bench/intro_bench

# INTRO.COM for DOS, from the same intro sources, in build/dos.
dos: deps
	src/platform/dos/build-com build/dos

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
