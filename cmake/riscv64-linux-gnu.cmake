# Cross build for 64-bit RISC-V Linux with Debian's g++-riscv64-linux-gnu.
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
cross_toolchain(Linux riscv64 riscv64-linux-gnu)
