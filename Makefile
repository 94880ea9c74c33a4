# Front door: `make demo` and `make test` are all a fresh clone needs.
BUILD ?= build
CMAKE_FLAGS ?=
ifeq ($(SANITIZE),1)
  BUILD := build-san
  CMAKE_FLAGS += -DMBS_SANITIZE=ON
endif
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all deps build test demo install bench bench-scale fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: build
	bash tools/demo.sh $(BUILD)

# Installs the program as $(PREFIX)/bin/marker_backsolve and its manual page in
# $(PREFIX)/share/man/man1 (DESTDIR is honoured for packaging).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

bench: build
	bash bench/run_bench.sh $(BUILD)

# Hours and about 40 GB of free disk: see docs/PERFORMANCE.md (MBS_SCALE_* narrow it).
bench-scale: build
	bash bench/scale_bench.sh $(BUILD)

fuzz:
	bash scripts/fuzz.sh

clean:
	rm -rf build build-san build-fuzz
