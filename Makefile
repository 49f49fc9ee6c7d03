# The two commands of the README: `make run` and `make test`. The output of the set-up steps goes to
# files under <build>/logs/ and reaches the terminal only when a step fails.
BUILD      ?= build
BUILD_ASAN ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: run test deps configure build build-asan bench clean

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

run: build
	@$(BUILD)/fernwick

test: build build-asan
	@JOBS=$(JOBS) bash scripts/run-tests.sh $(BUILD) $(BUILD_ASAN)

bench: build
	@$(BUILD)/bench/fernwick_bench

clean:
	rm -rf $(BUILD) $(BUILD_ASAN)
