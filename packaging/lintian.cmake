# Runs lintian on PACKAGE_*.deb; any error or warning fails. Without lintian
# or without a package the test is skipped (the package workflow, with
# TABWERK_REQUIRE_PACKAGE set, demands the package).
cmake_minimum_required(VERSION 3.25)
find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message("SKIPPED: lintian is not installed (apt-get install lintian; .ci/run installs it)")
  return()
endif()
file(GLOB debs ${PACKAGE}_*.deb)
if(NOT debs)
  if(DEFINED ENV{TABWERK_REQUIRE_PACKAGE})
    message(FATAL_ERROR "no ${PACKAGE}_*.deb: run cmake --workflow --preset package")
  endif()
  message("SKIPPED: no ${PACKAGE}_*.deb (cmake --workflow --preset package writes it)")
  return()
endif()
foreach(deb ${debs})
  # (--show-overrides would count the overridden tags as failures.)
  execute_process(COMMAND ${LINTIAN} --fail-on error,warning --display-info ${deb}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("lintian ${deb}:\n${out}")
  # The override must still be needed: an unused one means the programs
  # are no longer static, or lintian changed its mind.
  if(NOT rc EQUAL 0 OR out MATCHES "(^|\n)[EW]: |unused-override|mismatched-override")
    message(FATAL_ERROR "lintian reports errors or warnings on ${deb} (status ${rc}):\n${out}${err}")
  endif()
endforeach()
