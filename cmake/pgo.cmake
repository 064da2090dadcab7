# Profile-guided optimisation (option PGO, native x86-64 builds with GCC):
# pgo/ builds the shipped programs a second time, instrumented, in a build
# of its own (PGO_STAGE=instrument), runs them on the training files that
# pgo/training_log writes, and compiles the real programs and their
# libraries with the profile. All inside one cmake --build.
#
# The profile files are named by the objects' paths below the build folder
# (-fprofile-prefix-path), so the instrumented build and the real one, in
# different folders, find the same names. Serial training runs with fixed
# inputs give the same counts every time (-fprofile-reproducible=serial);
# a fixed -frandom-seed gives the instrumented objects, and so the profile
# files, a fixed stamp in place of the compile's time.
option(PGO "Profile-guided optimisation of the shipped programs (native x86-64 GCC builds only)" OFF)
set(PGO_STAGE "" CACHE STRING "Set by the PGO build for its instrumented sub-build only")
mark_as_advanced(PGO_STAGE)
set(TABWERK_PGO_COMMON -fprofile-prefix-path=${CMAKE_BINARY_DIR} -fprofile-reproducible=serial -fno-profile-values)

if(PGO_STAGE STREQUAL "instrument")
  add_compile_options(-fprofile-generate=${PGO_PROFILE_DIR} -fprofile-update=single -frandom-seed=tabwerk
                      ${TABWERK_PGO_COMMON})
  add_link_options(-fprofile-generate)
elseif(PGO)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64"
     OR CMAKE_CROSSCOMPILING OR SANITIZE OR FUZZ OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    message(FATAL_ERROR "PGO: only for native x86-64 Linux builds with GCC, without sanitizers or fuzzing")
  endif()
endif()
