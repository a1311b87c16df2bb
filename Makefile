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

# build/dos: INTRO.COM, the 8086 program, with README.TXT and FILE_ID.DIZ as a release carries
# them, and INTRO386.COM, the portable intro compiled for DOS (a 386 or later).
dos: deps
	src/platform/dos/build-com build/dos
	cmake -S src/platform/dos8086 -B build/dos8086 -G Ninja >/dev/null
	cmake --build build/dos8086
	cp build/dos8086/INTRO.COM build/dos8086/README.TXT build/dos8086/FILE_ID.DIZ build/dos/

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
