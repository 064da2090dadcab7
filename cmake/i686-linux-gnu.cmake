# Cross build for 32-bit x86 Linux with Debian's g++-i686-linux-gnu.
# Double arithmetic in SSE2 registers instead of the x87 unit's default
# excess precision (FLT_EVAL_METHOD 0; every x86 processor of this century
# has SSE2); long double stays the x87 format.
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
cross_toolchain(Linux i686 i686-linux-gnu)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
