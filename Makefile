# SPDX-License-Identifier: GPL-2.0-or-later
# Shortcuts over the CMake presets; each installs the Debian packages it needs first (make web
# and make dos only what builds the page or the DOS programs).
#   make            builds the program (build/default/starscroll)
#   make run        builds it and plays the intro; ARGS="..." passes options
#   make test       installs what the tests need, builds everything, runs every test
#   make install    installs into PREFIX (default /usr/local); DESTDIR works as usual
#   make package    the Debian source package and its two packages, in build/package, built by
#                   dpkg-buildpackage from the release tarball; MAINTAINER="Name <address>"
#   make dist       the release tarball, build/dist/starscroll-VERSION.tar.xz
#   make tag        tags the commit as the release vVERSION
#   make windows    the Windows program and its zip, in build/windows
ARGS ?=
PREFIX ?= /usr/local
VERSION := $(shell sed -n "s/^project.starscroll VERSION \([0-9.]*\).*/\1/p" CMakeLists.txt)

.PHONY: all run test build release deps deps-test deps-web deps-dos deps-windows bench format \
        clean web dos windows install package dist tag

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

# What `make install` installs comes from a tree of its own, build/release, which has no test
# hooks whatever build/default was configured with.
release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release --target starscroll compressed_docs

install: release
	cmake --install build/release --strip --prefix $(PREFIX)

# build/package: starscroll_VERSION-1.dsc and its tarballs, starscroll_VERSION-1_ARCH.deb and
# starscroll-video_VERSION-1_ARCH.deb (with their -dbgsym packages), the .changes, and what
# each installs.
package:
	@scripts/install-deps package
	@MAINTAINER="$(MAINTAINER)" scripts/make-deb build/package
	@for deb in build/package/starscroll_*.deb build/package/starscroll-video_*.deb; do \
	  echo "$$deb: $$(dpkg-deb -f $$deb Installed-Size) KB installed"; done

# The release tarball, made from the files git tracks, times from the last commit.
dist:
	@scripts/make-dist build/dist

# The release's tag, on the commit the tarball is made from.
tag:
	git tag -a v$(VERSION) -m "starscroll $(VERSION)"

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
