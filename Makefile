# The two commands a person needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIVRA_DEBUG_INFO=OFF
# Where `make install` puts Pivra and `make uninstall` takes it away from.
PREFIX ?= $(HOME)/.local

.PHONY: run check-display test deps deps-test build build-tests test-native test-web install uninstall bench asan tsan fuzz soak clean

# The display is asked for first: a missing one is said before the build, not after it.
run: check-display
	@$(MAKE) --no-print-directory deps build
	$(BUILD)/app/pivra_app

check-display:
	@bash scripts/check-display.sh

test: deps-test build build-tests test-native test-web

# What building and running need; the tests' own packages come with deps-test.
deps:
	@bash scripts/install-deps.sh run

deps-test:
	@bash scripts/install-deps.sh test

# The programs and the pages: what `make run` and `make install` need.
build:
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The test programs and the programs only tests start, which `make test` runs.
build-tests: build
	@cmake --build $(BUILD) -j $(JOBS) --target pivra_test_programs

test-native:
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

test-web:
	@if [ -f web/package.json ]; then bash scripts/test-web.sh; fi

install: deps build
	cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

uninstall:
	cmake -DPREFIX="$(PREFIX)" -P cmake/uninstall.cmake

bench: deps-test
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-bench -j $(JOBS) --target pivra_benchmarks

asan: deps-test
	@cmake --preset asan >/dev/null && cmake --build --preset asan -j $(JOBS) --target all pivra_test_programs
	ctest --preset asan -j $(JOBS)

tsan: deps-test
	@cmake --preset tsan >/dev/null && cmake --build --preset tsan -j $(JOBS) --target all pivra_test_programs
	ctest --preset tsan -j $(JOBS)

fuzz: deps-test
	@bash scripts/fuzz.sh

# Longer runs of the soak tests that `make test` runs briefly.
soak: deps-test build
	@cmake --build $(BUILD) -j $(JOBS) --target app_phone_tests
	PIVRA_SOAK_SECONDS=60 $(BUILD)/app/phone/app_phone_tests --gtest_filter='PhoneSoak.*'

clean:
	rm -rf $(BUILD) build-asan build-tsan build-bench build-fuzz
