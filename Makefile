# The two commands a newcomer runs: `make demo` and `make test`.
# Both install the Debian packages that are missing (as root), then build.

BUILD      ?= build
BUILD_SAN  ?= build-san
BUILD_FUZZ ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)

DEB_PACKAGES = cmake g++ make pkg-config python3 \
  qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev \
  libcurl4-openssl-dev libpugixml-dev libsqlite3-dev libglib2.0-dev libcpp-httplib-dev \
  python3-xlrd python3-xlwt python3-olefile gnumeric gpsbabel poppler-utils xvfb xauth libreoffice-calc-nogui \
  clang clang-format libclang-rt-14-dev desktop-file-utils appstream man-db dpkg-dev \
  qt6-translations-l10n

.PHONY: deps build build-san test test-fast test-san test-package package demo bench fuzz clean

deps:
	@missing=""; for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

build-san: deps
	cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=Debug -DJM_SANITIZE=ON
	cmake --build $(BUILD_SAN) -j $(JOBS)

# Every test, in the ordinary build and again under ASan and UBSan, and the
# Debian package as a user would install it.
test: test-fast test-san test-package

test-fast: build
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-san: build-san
	QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(BUILD_SAN) --output-on-failure -j $(JOBS) -LE no-sanitizer

# The Debian package jizdomatmini_VERSION_ARCH.deb in $(BUILD) (CPack).
package: build
	rm -f $(BUILD)/jizdomatmini_*.deb
	cmake --build $(BUILD) --target package

# The package unpacked into a scratch root (dpkg -x); its jizdomat runs from there.
test-package: package
	python3 tests/install/test_package.py $(wildcard $(BUILD)/jizdomatmini_*.deb) examples/records

demo: build
	@mkdir -p out
	$(BUILD)/cli/jizdomat load examples/records --workbook out/trip-book.xls --server offline
	$(BUILD)/cli/jizdomat route examples/records/20240514_082000.clb --output out/route.kml
	@echo
	@echo "Trip book: out/trip-book.xls (a second demo run leaves out the trips it already holds)."
	@echo "Route of the 08:20 trip: out/route.kml"
	@echo "The places come from the offline places shipped with the program (no network);"
	@echo "for street addresses run the load line with --server osm instead of --server offline."

# Benchmarks one after the other (-j 1), so that they do not disturb each other.
bench: build
	cmake --build $(BUILD) --target bench -j 1

# The fuzz targets (clang's libFuzzer, ASan, UBSan), each run for FUZZ_SECONDS.
fuzz: deps
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DJM_FUZZ=ON -DJM_BUILD_APP=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_records fuzz_workbook fuzz_nominatim fuzz_gazetteer
	tests/fuzz/run-fuzzers.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_FUZZ) out
