# The project's two commands: `make demo` and `make test`.
BUILD := build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build demo test sanitize fuzz clean

all: build

deps:
	@tools/install-deps.sh

# Configuring needs the packages; the order holds under make -j too.
$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja

configure: $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

demo: deps build
	tools/run-demo.sh $(BUILD)

test: deps build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# A second tree, build-asan/, with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# (any report fails the test) and the libFuzzer targets; `make fuzz` runs each of them for
# FUZZ_SECONDS from its seed corpus.
ASAN := build-asan
FUZZ_SECONDS ?= 10
SANITIZER_ENV := QT_QPA_PLATFORM=offscreen \
	ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

$(ASAN)/build.ninja:
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DR5_SANITIZE=ON -DR5_FUZZ=ON

sanitize: $(ASAN)/build.ninja
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

fuzz: $(ASAN)/build.ninja
	cmake --build $(ASAN) -j $(JOBS) --target fuzz_all
	tools/run-fuzz.sh all $(FUZZ_SECONDS) $(ASAN)

clean:
	rm -rf $(BUILD) $(ASAN)
