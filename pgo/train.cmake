# The training run of the profile-guided build: fresh profile counts from
# the instrumented programs on the generated logger files (zone
# Europe/Berlin with its change to summer time, and UTC), in the common
# shape and the one with ';' and decimal commas, and the console on a
# session of formulas. Relative names in a fixed folder, standard streams
# from and to files: each run takes the same path on every machine.
#
#   cmake -DTABWERK=... -DCONSOLE=... -DLOG=... -DSESSION=... -DPROFILE=...
#         -DWORK=... -DSTAMP=... -P train.cmake
file(REMOVE_RECURSE ${PROFILE} ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} INPUT_FILE /dev/null
                  OUTPUT_FILE ${WORK}/out.txt ERROR_FILE ${WORK}/err.txt RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(READ ${WORK}/err.txt err)
    message(FATAL_ERROR "PGO training: ${ARGN} failed (${status}): ${err}")
  endif()
endfunction()

run(${LOG} comma 60000 rohdaten.txt config.txt)
run(${LOG} semicolon 10000 rohdaten_semikolon.txt config_semikolon.txt)
foreach(zone Europe/Berlin UTC)
  file(REMOVE ${WORK}/tabelle.csv)
  run(${CMAKE_COMMAND} -E env TZ=${zone} ${TABWERK} rohdaten.txt config.txt tabelle.csv)
  # The second run replaces the table that the first wrote.
  run(${CMAKE_COMMAND} -E env TZ=${zone} ${TABWERK} rohdaten.txt config.txt tabelle.csv)
endforeach()
run(${CMAKE_COMMAND} -E env TZ=Europe/Berlin ${TABWERK} rohdaten_semikolon.txt config_semikolon.txt tabelle_semikolon.csv)
execute_process(COMMAND ${CONSOLE} WORKING_DIRECTORY ${WORK} INPUT_FILE ${SESSION}
                OUTPUT_FILE ${WORK}/console.txt ERROR_FILE ${WORK}/err.txt RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "PGO training: the console failed (${status})")
endif()

# The profile's files and their hashes: the same on every build from the
# same sources and compiler.
file(GLOB_RECURSE counts RELATIVE ${PROFILE} ${PROFILE}/*.gcda)
if(NOT counts)
  message(FATAL_ERROR "PGO training: no profile written into ${PROFILE}")
endif()
list(SORT counts)
set(text "")
foreach(f IN LISTS counts)
  file(SHA256 ${PROFILE}/${f} h)
  string(APPEND text "${h}  ${f}\n")
endforeach()
file(WRITE ${STAMP} "${text}")
