# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads);
# its package brings windres too.
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
cross_toolchain(Windows x86_64 x86_64-w64-mingw32 SUFFIX -posix PACKAGE g++-mingw-w64-x86-64-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
