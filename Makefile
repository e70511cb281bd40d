# Entry points: `make demo` and `make test` each set up a fresh machine first.
BUILD     ?= build
RELEASE   ?= build/release
FUZZBUILD ?= build/fuzz
JOBS      ?= $(shell nproc)
# Every build goes through ccache: paths under the source folder are hashed
# relative to it, so a fresh clone reuses what another clone compiled.
export CCACHE_BASEDIR := $(CURDIR)
LAUNCHER  := -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache

DEB_PACKAGES := cmake ninja-build ccache g++ clang libclang-rt-14-dev pkg-config \
  libgtest-dev libgmock-dev libbenchmark-dev libusb-1.0-0-dev umockdev libumockdev-dev \
  libsqlcipher-dev sqlcipher libsqlite3-0 hyperfine nlohmann-json3-dev libpq-dev postgresql \
  cups-daemon cups cups-client cups-ipp-utils libcups2-dev libsystemd-dev \
  libcupsimage2-dev cups-ppdc cups-filters ghostscript printer-driver-brlaser zlib1g-dev \
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libxcb1-dev \
  xvfb trayer openbox xdotool x11-utils x11-xserver-utils dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0 \
  weston libweston-10-dev qt6-wayland xfce4-notifyd scrot \
  fonts-wqy-microhei chromium \
  debhelper dpkg-dev devscripts lintian man-db

.PHONY: deps build check test demo bench fuzz package clean

# Installs only what is missing, so a second run does nothing.
deps:
	@missing=""; for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  SUDO=; [ "$$(id -u)" = 0 ] || SUDO=sudo; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=ON $(LAUNCHER)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The quick loop: unit and process tests of the Debug build, no slow tests,
# no fuzzing.
check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300 -L 'unit|process'

# The full gate that CI runs: every test (the package's among them), then
# the fuzz targets.
test: build package fuzz
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

demo: build
	bash tools/demo.sh $(BUILD)

$(RELEASE)/build.ninja:
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_BENCHMARKS=ON $(LAUNCHER)

bench: deps $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS)
	bash tools/bench.sh $(RELEASE)

$(FUZZBUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_FUZZ=ON $(LAUNCHER)

# The fuzz targets run for a fixed time each; see tools/fuzz.sh.
fuzz: deps $(FUZZBUILD)/build.ninja
	cmake --build $(FUZZBUILD) -j $(JOBS) --target fuzz_targets
	bash tools/fuzz.sh $(FUZZBUILD)

# The Debian package, binary only, from a Release build of its own
# (debian/rules): dpkg-buildpackage writes it beside the source tree, from
# where it moves to $(PACKAGE_DIR), which the package test reads.
PACKAGE_DIR ?= build/package
package: deps
	dpkg-buildpackage -b -us -uc -j$(JOBS)
	mkdir -p $(PACKAGE_DIR)
	rm -f $(PACKAGE_DIR)/qz3317vt*
	mv ../qz3317vt_*.deb ../qz3317vt-dbgsym_*.deb ../qz3317vt_*.buildinfo ../qz3317vt_*.changes $(PACKAGE_DIR)/ 2>/dev/null || true
	ls $(PACKAGE_DIR)/qz3317vt_*.deb

clean:
	rm -rf build
