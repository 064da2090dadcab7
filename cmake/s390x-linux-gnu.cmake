# Cross build for 64-bit IBM Z (big-endian) Linux with Debian's g++-s390x-linux-gnu.
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
cross_toolchain(Linux s390x s390x-linux-gnu)
