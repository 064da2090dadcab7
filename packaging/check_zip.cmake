# Checks the Windows zip: ZIP=<file> WORK=<scratch folder>. Without the zip
# the test is skipped, unless TABWERK_REQUIRE_PACKAGE is set.
#   - exactly the expected files under one top folder;
#   - LIESMICH.txt and LIZENZ.txt with CR LF line ends only, LIESMICH.txt in
#     Windows-1252 (its umlauts single bytes, no UTF-8);
#   - both programs Windows programs that need no DLL of the compiler.
cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS ${ZIP})
  if(DEFINED ENV{TABWERK_REQUIRE_PACKAGE})
    message(FATAL_ERROR "no ${ZIP}: run cmake --workflow --preset windows-zip")
  endif()
  message("SKIPPED: no ${ZIP} (cmake --workflow --preset windows-zip writes it)")
  return()
endif()
get_filename_component(top ${ZIP} NAME_WE)
string(REGEX REPLACE "\\.zip$" "" top "${ZIP}")
get_filename_component(top ${top} NAME)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${ZIP}")
endif()

set(expected
  ${top}/LIESMICH.txt
  ${top}/LIZENZ.txt
  ${top}/examples/config.txt
  ${top}/examples/rohdaten.txt
  ${top}/examples/tabelle.csv
  ${top}/tabwerk.exe
  ${top}/test.exe)
file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${WORK} ${WORK}/*)
list(SORT found)
if(NOT found STREQUAL expected)
  string(REPLACE ";" "\n  " f "${found}")
  string(REPLACE ";" "\n  " e "${expected}")
  message(FATAL_ERROR "${ZIP} holds:\n  ${f}\nexpected:\n  ${e}")
endif()

# Byte by byte, as " xx" hex tokens: file(READ) as text would drop the CRs.
foreach(name LIESMICH.txt LIZENZ.txt)
  file(READ ${WORK}/${top}/${name} hex HEX)
  string(REGEX REPLACE "(..)" " \\1" bytes "${hex}")
  string(REPLACE " 0d 0a" "" rest "${bytes}")
  if(rest MATCHES " 0[ad]" OR NOT bytes MATCHES " 0d 0a$")
    message(FATAL_ERROR "${name}: a line does not end in CR LF")
  endif()
  if(name STREQUAL "LIESMICH.txt")
    # Windows-1252: the umlauts single bytes (0xF6 for the small o umlaut),
    # no UTF-8 (0xC3 0xB6).
    if(NOT bytes MATCHES " f6" OR bytes MATCHES " c3 b6")
      message(FATAL_ERROR "LIESMICH.txt is not in Windows-1252")
    endif()
  endif()
endforeach()

find_program(OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump)
foreach(exe tabwerk.exe test.exe)
  file(READ ${WORK}/${top}/${exe} head LIMIT 2 HEX)
  if(NOT head STREQUAL "4d5a")
    message(FATAL_ERROR "${exe} is not a Windows program")
  endif()
  if(OBJDUMP)
    execute_process(COMMAND ${OBJDUMP} -p ${WORK}/${top}/${exe} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
    string(REGEX MATCHALL "DLL Name: [^\n]*" dlls "${dump}")
    if(NOT rc EQUAL 0 OR dlls MATCHES "(libstdc|libgcc|libwinpthread)")
      message(FATAL_ERROR "${exe} needs a DLL of the compiler: ${dlls}")
    endif()
  endif()
endforeach()
