# Checks an installed tree file by file and converts the installed example
# with the installed tabwerk.
#
# STATIC=ON: the programs must be statically linked.
#   MODE=install  BUILD_DIR=<build tree>  WORK=<scratch folder>
#       cmake --install into WORK/prefix, then the check.
#   MODE=deb  PACKAGE=<the .deb>  ARCHIVE=<the .tar.gz>  ARCH=<Debian architecture>
#             WORK=<scratch folder>
#       dpkg-deb -x of the .deb into WORK/root, the check under usr/, its
#       architecture and declared dependencies, and the archive; without a
#       package the test is skipped, unless TABWERK_REQUIRE_PACKAGE is set.
#
#   STATIC=ON: a statically linked build (with its lintian override, no
#   library dependencies). EMULATOR: what runs the programs of a cross build.
cmake_minimum_required(VERSION 3.25)

set(expected
  bin/tabwerk
  libexec/tabwerk/test
  share/doc/tabwerk/README.md
  share/doc/tabwerk/changelog.gz
  share/doc/tabwerk/copyright
  share/doc/tabwerk/docs/USAGE.md
  share/doc/tabwerk/examples/config.txt
  share/doc/tabwerk/examples/rohdaten.txt
  share/doc/tabwerk/examples/tabelle.csv
  share/man/man1/tabwerk-test.1.gz
  share/man/man1/tabwerk.1.gz)
if(STATIC)
  list(APPEND expected share/lintian/overrides/tabwerk)
  list(SORT expected)
endif()

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " cmd "${ARGV}")
    message(FATAL_ERROR "failed (${rc}): ${cmd}\n${out}")
  endif()
endfunction()

# The files under root, relative and sorted, must be exactly the expected.
function(check_tree root)
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
  list(SORT found)
  foreach(f IN LISTS found)
    # Whatever else changes: no program called test on any search path.
    if(f MATCHES "(^|/)s?bin/(.*/)?test(\\.exe)?$")
      message(FATAL_ERROR "a program named test lies in a bin folder: ${f}")
    endif()
  endforeach()
  if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n  " f "${found}")
    string(REPLACE ";" "\n  " e "${expected}")
    message(FATAL_ERROR "installed tree under ${root}:\n  ${f}\nexpected:\n  ${e}")
  endif()
  # Both programs stripped (no symbols, no .comment) and, where the build
  # links statically (STATIC), without interpreter and libraries.
  find_program(READELF readelf)
  if(READELF)
    foreach(p bin/tabwerk libexec/tabwerk/test)
      execute_process(COMMAND ${READELF} -ldS ${root}/${p} OUTPUT_VARIABLE elf RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0 OR elf MATCHES " \\.symtab | \\.comment ")
        message(FATAL_ERROR "${root}/${p} is not stripped:\n${elf}")
      endif()
      if(STATIC AND elf MATCHES "interpreter|\\(NEEDED\\)")
        message(FATAL_ERROR "${root}/${p} is not statically linked:\n${elf}")
      endif()
    endforeach()
  endif()
  # The console answers from where it is installed.
  file(WRITE ${WORK}/formula.txt "2+3*4\n")
  execute_process(COMMAND ${EMULATOR} ${root}/libexec/tabwerk/test INPUT_FILE ${WORK}/formula.txt
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "\n>>\n=20.000000\n\n>>")
    message(FATAL_ERROR "${root}/libexec/tabwerk/test on 2+3*4: status ${rc}, output [${out}]")
  endif()
endfunction()

# The installed tabwerk on the installed example gives the shipped table.
function(check_example root)
  set(ex ${root}/share/doc/tabwerk/examples)
  set(out ${WORK}/tabelle.csv)
  run(${CMAKE_COMMAND} -E env TZ=Europe/Berlin ${EMULATOR} ${root}/bin/tabwerk ${ex}/rohdaten.txt ${ex}/config.txt ${out})
  file(READ ${out} got HEX)
  file(READ ${ex}/tabelle.csv want HEX)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${out} differs from ${ex}/tabelle.csv")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

if(MODE STREQUAL "install")
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/prefix)
  check_tree(${WORK}/prefix)
  check_example(${WORK}/prefix)
elseif(MODE STREQUAL "deb")
  set(deb ${PACKAGE})
  set(tgz ${ARCHIVE})
  if(NOT EXISTS ${deb} OR NOT EXISTS ${tgz})
    if(DEFINED ENV{TABWERK_REQUIRE_PACKAGE})
      message(FATAL_ERROR "no ${deb} or ${tgz}: run cmake --workflow --preset package")
    endif()
    message("SKIPPED: no ${deb} or ${tgz} (cmake --workflow --preset package writes them)")
    return()
  endif()
  run(dpkg-deb -x ${deb} ${WORK}/root)
  check_tree(${WORK}/root/usr)
  check_example(${WORK}/root/usr)
  execute_process(COMMAND dpkg-deb -f ${deb} Architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT arch STREQUAL ARCH)
    message(FATAL_ERROR "${deb}: Architecture ${arch}, expected ${ARCH}")
  endif()
  execute_process(COMMAND dpkg-deb -f ${deb} Depends OUTPUT_VARIABLE depends RESULT_VARIABLE rc)
  set(need tzdata)
  if(NOT STATIC)
    list(APPEND need libc6 libstdc\\+\\+6)
  endif()
  foreach(p IN LISTS need)
    if(NOT rc EQUAL 0 OR NOT depends MATCHES "(^|, )${p}( |,|\n|$)")
      message(FATAL_ERROR "${deb} does not depend on ${p}: Depends: ${depends}")
    endif()
  endforeach()
  # The archive holds the same tree under one top folder.
  get_filename_component(stem ${tgz} NAME)
  string(REGEX REPLACE "\\.tar\\.gz$" "" stem ${stem})
  file(MAKE_DIRECTORY ${WORK}/tgz)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${tgz} WORKING_DIRECTORY ${WORK}/tgz RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot unpack ${tgz}")
  endif()
  check_tree(${WORK}/tgz/${stem})
  check_example(${WORK}/tgz/${stem})
else()
  message(FATAL_ERROR "MODE must be install or deb")
endif()
