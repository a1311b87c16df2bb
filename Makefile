# Shortcuts over the CMake presets; `make run` and `make test` do all set-up themselves.
ARGS ?=

.PHONY: run test build deps bench format clean web dos

deps:
	@scripts/install-deps

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default

run: build
	build/default/intro $(ARGS)

test: deps
	cmake --preset default >/dev/null
	cmake --build --preset default
	ctest --preset default
	cmake --preset asan >/dev/null
	cmake --build --preset asan
	ctest --preset asan

# The intro in a web page: a static folder to host as it is.
web: deps
	web/build build/web

bench: build
	build/default/bench/intro_bench

# INTRO.COM for DOS, from the same intro sources, in build/dos.
dos: deps
	src/platform/dos/build-com build/dos

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
