# cross_toolchain(<system> <processor> <triplet> [SUFFIX <suffix>] [PACKAGE <package>]):
# what the toolchain files share. The compilers are <triplet>-gcc<suffix> and
# <triplet>-g++<suffix>, the target's headers and libraries in /usr/<triplet>.
# A missing compiler stops the configure step naming the Debian package
# that brings it (g++-<triplet> unless PACKAGE says otherwise): CMake's own
# message would only say that it is not in the PATH.
macro(cross_toolchain system processor triplet)
  cmake_parse_arguments(cross "" "SUFFIX;PACKAGE" "" ${ARGN})
  if(NOT cross_PACKAGE)
    set(cross_PACKAGE g++-${triplet})
  endif()
  foreach(cross_compiler ${triplet}-gcc${cross_SUFFIX} ${triplet}-g++${cross_SUFFIX})
    find_program(cross_found ${cross_compiler} NO_CACHE)
    if(NOT cross_found)
      message(FATAL_ERROR "The cross compiler ${cross_compiler} is missing: install the Debian package "
                          "${cross_PACKAGE} (apt-get install ${cross_PACKAGE}).")
    endif()
    unset(cross_found)
  endforeach()
  set(CMAKE_SYSTEM_NAME ${system})
  set(CMAKE_SYSTEM_PROCESSOR ${processor})
  set(CMAKE_C_COMPILER ${triplet}-gcc${cross_SUFFIX})
  set(CMAKE_CXX_COMPILER ${triplet}-g++${cross_SUFFIX})
  set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
endmacro()
