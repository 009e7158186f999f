# Shortcuts for developers; the scripts under scripts/ do the real work.
BUILD ?= build

.PHONY: all deps build run test bench clean
all: build
deps:
	scripts/install-deps.sh
build:
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD)
run: build
	QUIB_HOME=$(CURDIR)/$(BUILD)/home $(BUILD)/quib
test:
	scripts/test.sh
bench: build
	cmake --build $(BUILD) --target bench
clean:
	rm -rf build build-asan build-fuzz
