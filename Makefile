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

# The intro in a web page: build/web/site, a static folder to host as it is.
web: deps
	cmake --preset web >/dev/null
	cmake --build --preset web

bench: build
	build/default/bench/intro_bench

# The DOS programs, from the same intro sources, in build/dos.
dos: deps
	cmake --preset dos >/dev/null
	cmake --build --preset dos

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
