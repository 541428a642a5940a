# Cross-building for 64-bit ARM on Debian: the cross compiler of
# crossbuild-essential-arm64 and the arm64 libraries installed beside the
# native ones (dpkg --add-architecture arm64). What the build runs (the data
# generator) and what ctest runs go through qemu-aarch64 (qemu-user), which
# finds the arm64 loader and libraries in their multiarch places.
# tools/arm64.sh installs all of it and uses this file:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
# GCC notes on arm64 that passing some small structs changed in GCC 10.1;
# nothing here links code built by an older compiler.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

# pkgconf's wrapper for the triplet searches the arm64 .pc files only.
# Development packages Debian cannot install for two architectures at once
# (libgstreamer-plugins-base1.0-dev) are unpacked elsewhere by tools/arm64.sh,
# which names that place in CMAKE_PREFIX_PATH; pkg-config looks there too.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config)
