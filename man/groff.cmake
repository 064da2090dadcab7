# Shared by the manual pages' test scripts (cmake -P): GROFF, the path of
# groff, or else the calling script ends here with the SKIPPED line its
# test's SKIP_REGULAR_EXPRESSION looks for. A macro: return() must leave
# the script, not this file.
macro(find_groff_or_skip)
  find_program(GROFF groff)
  if(NOT GROFF)
    message("SKIPPED: groff is not installed")
    return()
  endif()
endmacro()
