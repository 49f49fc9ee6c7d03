# The two commands of the README: `make run` and `make test`. The output of the set-up steps goes to
# files under <build>/logs/ and reaches the terminal only when a step fails.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: run test deps configure build build-asan build-fuzz bench clean

deps:
	@bash scripts/install-deps.sh $(BUILD)/logs/install-deps.log

configure: deps
	@bash scripts/logged.sh $(BUILD)/logs/configure.log cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release

build: configure
	@echo "== build (Release) in $(BUILD)/; log in $(BUILD)/logs/build.log"
	@bash scripts/logged.sh $(BUILD)/logs/build.log cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	@bash scripts/logged.sh $(BUILD_ASAN)/logs/configure.log \
	  cmake -S . -B $(BUILD_ASAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DFW_SANITIZE=ON
	@echo "== build (sanitizers) in $(BUILD_ASAN)/; log in $(BUILD_ASAN)/logs/build.log"
	@bash scripts/logged.sh $(BUILD_ASAN)/logs/build.log cmake --build $(BUILD_ASAN) -j $(JOBS)

# The fuzz targets (fuzz/): clang, with libFuzzer and the sanitizers; only the targets and the
# libraries they link are built. -O1 with line tables builds a quarter faster than -O2 -g, runs
# about as many inputs a second, and its reports still name the lines.
build-fuzz: deps
	@bash scripts/logged.sh $(BUILD_FUZZ)/logs/configure.log env CC=clang CXX=clang++ \
	  cmake -S . -B $(BUILD_FUZZ) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFW_BUILD_FUZZ=ON \
	  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
	@echo "== build (fuzz targets, clang) in $(BUILD_FUZZ)/; log in $(BUILD_FUZZ)/logs/build.log"
	@bash scripts/logged.sh $(BUILD_FUZZ)/logs/build.log cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz

run: build
	@$(BUILD)/fernwick

test: build build-asan build-fuzz
	@JOBS=$(JOBS) bash scripts/run-tests.sh $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ)

bench: build
	@$(BUILD)/bench/fernwick_bench

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ)
