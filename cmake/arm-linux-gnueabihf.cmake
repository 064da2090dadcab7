# Cross build for 32-bit ARM Linux with Debian's g++-arm-linux-gnueabihf:
# ARMv7-A with VFPv3-D16 and Thumb-2 (Raspberry Pi 2 and later, Zero 2);
# ARMv6 boards (Raspberry Pi 1, Zero) are not served by this toolchain.
# -Wno-psabi: the compiler's notes on GCC 7.1's change of how some
# arguments are passed; everything here is built by this one compiler.
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
cross_toolchain(Linux arm arm-linux-gnueabihf)
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
