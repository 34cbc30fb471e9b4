# The release engine for those who build with make, distributed testing
# among them: `make -j EXE=NAME [CXX=COMPILER]` builds it with CMake in a
# folder of its own (one a compiler) and leaves it at NAME in this folder;
# `make clean` removes both. CMake is the build: this only drives it.

EXE ?= morvane
CMAKE ?= cmake
BUILD_DIR ?= build-make/$(notdir $(CXX))

# The job count of `make -jN`; `-j` alone is every processor, no -j is one
# job, as make itself would run.
jobs = $(or $(patsubst -j%,%,$(filter -j%,$(MAKEFLAGS))),1)
ifeq ($(filter -j,$(MAKEFLAGS)),-j)
jobs = $(shell nproc 2>/dev/null || echo 2)
endif

.PHONY: all clean

all:
	$(CMAKE) -S . -B "$(BUILD_DIR)" -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF \
	  -DCMAKE_CXX_COMPILER="$(CXX)"
	MAKEFLAGS= $(CMAKE) --build "$(BUILD_DIR)" --target morvane -j $(jobs)
	cp "$(BUILD_DIR)/morvane" "$(EXE)"

clean:
	rm -rf build-make
	rm -f "$(EXE)"
