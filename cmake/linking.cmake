# How the programs are linked. On Linux every program is one static file:
# it runs on every release of its architecture and starts as fast as
# /bin/true. Plain -static, not -static-pie: lintian takes a static PIE for
# a shared library without dependencies (a warning no override of
# statically-linked-binary covers), and Debian's armhf toolchain has no
# rcrt1.o for it. A preset that links everything with -static already
# keeps that. Sanitizer and fuzz builds link dynamically (the sanitizers'
# runtimes cannot be linked statically), also with a sanitizer given in the
# flags (-DCMAKE_CXX_FLAGS=-fsanitize=address), and so does a build with
# STATIC_PROGRAMS off (the bench's measure of what dynamic loading costs at
# the start).
#
# Debian's hardening flags (dpkg-buildflags with hardening=+all) for
# optimised Linux builds: the release preset and the packages built from it.
option(STATIC_PROGRAMS "Link the Linux programs statically" ON)
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
set(TABWERK_SANITIZED OFF)
if(SANITIZE OR FUZZ OR " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}} ${CMAKE_EXE_LINKER_FLAGS} "
                       MATCHES "[ \t]-fsanitize=")
  set(TABWERK_SANITIZED ON)
endif()
set(TABWERK_PROGRAM_LINK_OPTIONS "")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND STATIC_PROGRAMS AND NOT TABWERK_SANITIZED
   AND NOT " ${CMAKE_EXE_LINKER_FLAGS} " MATCHES " -static ")
  set(TABWERK_PROGRAM_LINK_OPTIONS -static)
endif()

# tabwerk_program(<target>): a program that is shipped.
function(tabwerk_program target)
  target_link_options(${target} PRIVATE ${TABWERK_PROGRAM_LINK_OPTIONS})
endfunction()

set(harden_default OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT TABWERK_SANITIZED)
  set(harden_default ON)
endif()
option(HARDEN "Debian's hardening flags (on by default for Linux release builds)" ${harden_default})
if(HARDEN)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  add_compile_definitions(_FORTIFY_SOURCE=2)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
