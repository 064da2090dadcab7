# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu.
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
cross_toolchain(Linux aarch64 aarch64-linux-gnu)
