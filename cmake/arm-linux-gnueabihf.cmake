# Cross build for 32-bit ARM Linux with Debian's g++-arm-linux-gnueabihf:
# ARMv7-A with VFPv3-D16 and Thumb-2 (Raspberry Pi 2 and later, Zero 2);
# ARMv6 boards (Raspberry Pi 1, Zero) are not served by this toolchain.
# -Wno-psabi: the compiler's notes on GCC 7.1's change of how some
# arguments are passed; everything here is built by this one compiler.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
