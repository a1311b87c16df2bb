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

# build/dos: INTRO.COM, the 8086 program, with README.TXT and FILE_ID.DIZ as a release carries
# them, and INTRO386.COM, the portable intro compiled for DOS (a 386 or later).
dos: deps
	cmake --preset dos >/dev/null
	cmake --build --preset dos

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
