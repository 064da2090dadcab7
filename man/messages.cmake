# Every message text of the two programs must stand in the manual pages and
# in the Windows guide LIESMICH.txt, so neither drifts from the programs.
# The texts are taken from the sources: the string literals handed to the
# programs' printing functions (say, formula_stop, console::print/printf),
# split at their % directives and line ends; pieces of three characters or
# fewer ("\n=", "!") are left out.
#   SOURCES=<.cpp files>  PAGES=<built pages>  GUIDE=<LIESMICH.txt.in, UTF-8>
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/groff.cmake)
find_groff_or_skip()

# Blanks, tabs and line ends as one blank: the pages are filled, the guide
# is wrapped by hand.
function(normalise var)
  string(REGEX REPLACE "[ \t\r\n]+" " " t "${${var}}")
  set(${var} " ${t} " PARENT_SCOPE)
endfunction()

set(pages_text "")
foreach(page ${PAGES})
  # Wide lines, plain text: no overstrikes, no escape sequences.
  execute_process(COMMAND ${GROFF} -man -Tutf8 -rLL=250n -P-cbou ${page}
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "groff failed on ${page}")
  endif()
  string(APPEND pages_text "${out}\n")
endforeach()
# groff's minus and hyphen signs as the programs write them.
string(REPLACE "−" "-" pages_text "${pages_text}")
string(REPLACE "‐" "-" pages_text "${pages_text}")
normalise(pages_text)
file(READ ${GUIDE} guide_text)
normalise(guide_text)

set(missing "")
set(count 0)
foreach(src ${SOURCES})
  file(READ ${src} code)
  string(REGEX MATCHALL "(sayf?|formula_stop|console::printf?)\\((\"[^\"]*\"[ \t\n]*)+" calls "${code}")
  foreach(call IN LISTS calls)
    # The literal pieces joined: "ge\xF6" "ffnet" is one text.
    string(REGEX REPLACE "^[^(]*\\([ \t\n]*\"" "" text "${call}")
    string(REGEX REPLACE "\"[ \t\n]*$" "" text "${text}")
    string(REGEX REPLACE "\"[ \t\n]*\"" "" text "${text}")
    string(REPLACE "\\xF6" "ö" text "${text}")
    string(REPLACE "\\xE4" "ä" text "${text}")
    string(REPLACE "\\xFC" "ü" text "${text}")
    string(REGEX REPLACE "%[0-9.]*l*[sdfu]|\\\\n" ";" pieces "${text}")
    foreach(piece IN LISTS pieces)
      string(STRIP "${piece}" piece)
      string(LENGTH "${piece}" len)
      if(len LESS 4)
        continue()
      endif()
      math(EXPR count "${count} + 1")
      string(FIND "${pages_text}" "${piece}" in_pages)
      string(FIND "${guide_text}" "${piece}" in_guide)
      if(in_pages EQUAL -1)
        string(APPEND missing "  \"${piece}\" (${src}) is not in the manual pages\n")
      endif()
      if(in_guide EQUAL -1)
        string(APPEND missing "  \"${piece}\" (${src}) is not in LIESMICH.txt\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(count LESS 20)
  message(FATAL_ERROR "only ${count} message texts found in the sources: the extraction is broken")
endif()
if(missing)
  message(FATAL_ERROR "message texts missing from the documentation:\n${missing}")
endif()
message("${count} message texts found in both")
