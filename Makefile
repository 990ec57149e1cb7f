# Entry points. `make test` and `make demo` need nothing but a Debian 12 machine:
# both run the set-up script first, which installs only what is missing.

JOBS    ?= $(shell nproc)
BUILD   ?= build/release
FUZZ_SECONDS ?= 60

export CCACHE_BASEDIR   := $(CURDIR)
export CCACHE_SLOPPINESS := time_macros,include_file_mtime,include_file_ctime
# Debug info names the build folder; without this a clone elsewhere never hits the cache.
export CCACHE_NOHASHDIR := 1

CMAKE_FLAGS ?=

.PHONY: setup build test test-windows demo test-asan test-tsan fuzz bench clean

setup:
	@bash scripts/setup.sh

# $(1): build folder, $(2): extra CMake arguments, $(3): the target (default: all)
define configure
	cmake -S . -B $(1) -G Ninja $(CMAKE_FLAGS) $(2)
	cmake --build $(1) -j $(JOBS) $(if $(3),--target $(3))
endef

build: setup
	$(call configure,$(BUILD),)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-windows

# The Windows build (mingw-w64), its tests run under Wine. Wine's prefix and HOME
# live in the build folder; its server is started, and the prefix made, before
# ctest with every stream redirected, since a server that inherits ctest's
# pipes keeps the run from ending.
WINDOWS_BUILD ?= build/windows
WINE_HOME     := $(CURDIR)/$(WINDOWS_BUILD)/wine
WINE_ENV      := HOME=$(WINE_HOME) WINEPREFIX=$(WINE_HOME)/prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=

test-windows: setup
	$(call configure,$(WINDOWS_BUILD),-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release)
	mkdir -p $(WINE_HOME)/prefix
	$(WINE_ENV) wineserver -p </dev/null >/dev/null 2>&1
	$(WINE_ENV) wine cmd /c exit </dev/null >/dev/null 2>&1
	status=0; ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS) || status=$$?; \
	  $(WINE_ENV) wineserver -k >/dev/null 2>&1; exit $$status

# Only what the demo runs: maxrun and the three objects' modules.
demo: setup
	$(call configure,$(BUILD),,objects)
	@bash scripts/demo.sh $(BUILD) $(ARGS)

test-asan: setup
	$(call configure,build/asan,-DKVX_SANITIZE=address$(,)undefined)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build/asan --output-on-failure -j $(JOBS)

test-tsan: setup
	$(call configure,build/tsan,-DKVX_SANITIZE=thread)
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -j $(JOBS) -L threads

fuzz: setup
	$(call configure,build/fuzz,-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKVX_FUZZ=ON -DKVX_SANITIZE=address$(,)undefined)
	@bash scripts/fuzz.sh build/fuzz $(FUZZ_SECONDS)

bench: build
	@for b in $(BUILD)/bench/*; do [ -x "$$b" ] && { echo "== $$b"; "$$b" || exit 1; }; done; true

clean:
	rm -rf build

, := ,
