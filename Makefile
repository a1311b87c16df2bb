# SPDX-License-Identifier: GPL-2.0-or-later
# Shortcuts over the CMake presets; each installs the Debian packages it needs first (make web
# and make dos only what builds the page or the DOS programs).
#   make            builds the program (build/default/starscroll)
#   make run        builds it and plays the intro; ARGS="..." passes options
#   make test       installs what the tests need, builds everything, runs every test
#   make install    installs into PREFIX (default /usr/local); DESTDIR works as usual
#   make package    the Debian packages, in build/release (a tree without tests or test hooks)
#   make windows    the Windows program and its zip, in build/windows
ARGS ?=
PREFIX ?= /usr/local

.PHONY: all run test build release deps deps-test deps-web deps-dos deps-windows bench format \
        clean web dos windows install package

all: build

deps:
	@scripts/install-deps run

deps-test:
	@scripts/install-deps test

deps-web:
	@scripts/install-deps web

deps-dos:
	@scripts/install-deps dos

deps-windows:
	@scripts/install-deps windows

# A fresh tree is configured without the tests, benchmarks, DOS programs and web page, whose
# packages `make run` does not install; a tree `make test` configured keeps its settings.
build: deps
	@[ -f build/default/CMakeCache.txt ] || cmake --preset default -DSTARSCROLL_TESTS=OFF \
	  -DSTARSCROLL_BENCHMARKS=OFF -DSTARSCROLL_DOS_PROGRAMS=OFF -DSTARSCROLL_WEB_PAGE=OFF \
	  -DSTARSCROLL_WINDOWS_PROGRAM=OFF >/dev/null
	cmake --build --preset default --target starscroll compressed_docs

run: build
	build/default/starscroll $(ARGS)

test: deps-test
	cmake --preset default -DSTARSCROLL_TESTS=ON -DSTARSCROLL_TEST_HOOKS=ON \
	  -DSTARSCROLL_BENCHMARKS=ON -DSTARSCROLL_DOS_PROGRAMS=ON -DSTARSCROLL_WEB_PAGE=ON \
	  -DSTARSCROLL_WINDOWS_PROGRAM=ON >/dev/null
	cmake --build --preset default
	ctest --preset default
	cmake --preset asan >/dev/null
	cmake --build --preset asan
	ctest --preset asan

# What is installed and packaged comes from a tree of its own, build/release, which has no test
# hooks whatever build/default was configured with.
release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release --target starscroll compressed_docs

install: release
	cmake --install build/release --strip --prefix $(PREFIX)

# build/release/starscroll_VERSION_ARCH.deb and starscroll-video_VERSION_ARCH.deb, with what
# each installs.
package: release
	@scripts/install-deps package
	cd build/release && cpack -G DEB
	@for deb in build/release/starscroll*_$$(sed -n 's/^project(starscroll VERSION \([^ ]*\).*/\1/p' \
	  CMakeLists.txt)_*.deb; do echo "$$deb: $$(dpkg-deb -f $$deb Installed-Size) KB installed"; done

# The intro in a web page: build/web/site, a static folder to host as it is.
web: deps-web
	cmake --preset web >/dev/null
	cmake --build --preset web

bench: deps-test
	cmake --preset default -DSTARSCROLL_BENCHMARKS=ON >/dev/null
	cmake --build --preset default
	build/default/bench/intro_bench

# build/dos: INTRO.COM, the 8086 program, with README.TXT and FILE_ID.DIZ as a release carries
# them, and INTRO386.COM, the portable intro compiled for DOS (a 386 or later).
dos: deps-dos
	cmake --preset dos >/dev/null
	cmake --build --preset dos

# build/windows: starscroll.exe, starscroll.scr (the same program as a screensaver) and
# starscroll-windows.zip with both, README.txt and COPYING.txt, by Debian's mingw-w64.
windows: deps-windows
	cmake --preset windows >/dev/null
	cmake --build --preset windows

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
