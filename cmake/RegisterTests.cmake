# Run after a test executable is linked: lists its tests and writes the ctest file that registers
# them. Called by plenwick_register_tests (Plenwick.cmake) with PARAMS, a file that sets:
#   EXE       the test executable
#   OUT       the ctest file to write
#   WORKDIR   the folder the tests run in
#   TIMEOUT   the time limit of one test, in seconds
#   ENVIRON   one ENVIRONMENT entry for every test (may be empty)
#   PLAYERS   a regular expression over "Suite.Test" names: the tests that start a player
#   WEB_VIEWS of those, the tests that start a web view of their own
#   SERVER    the port file of the run's player server (tests/player/play-movies.mjs --start),
#             which the other player tests play in; empty when there is none
#   SEPARATE  a regular expression over suite names: suites run one process a test
#   LONG      a regular expression over suite names: player suites that start first
#
# Each test suite runs as one ctest test (one process for all its tests), as starting the
# executable costs more than most tests take. The tests that start a player run one each, with
# the label "player" and a high cost, so that a parallel run starts them first (the longest
# suites, LONG, before the others). Those that start a web view of their own weigh three
# processors, so that a run never has more of them than the machine drives on time; the others
# send their movies to the run's player server (the fixture "player_server"), one browser whose
# few pages, sized by the machine, play every test's movies in turn. The test main
# (tests/support/TestMain.cpp) ends with status 77 when every test it ran was skipped, which
# ctest reports as a skip.
include("${PARAMS}")
execute_process(COMMAND "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc TIMEOUT 120)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${EXE} failed (${_rc}):\n${_out}\n${_err}")
endif()
string(REPLACE "\n" ";" _lines "${_out}")
set(_suites "")
set(_suite "")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([A-Za-z_0-9/]+)\\.( .*)?$")
    set(_suite "${CMAKE_MATCH_1}")
    list(APPEND _suites "${_suite}")
    set(_tests_${_suite} "")
  elseif(_line MATCHES "^  ([A-Za-z_0-9/]+)( .*)?$" AND _suite)
    set(_name "${CMAKE_MATCH_1}")
    if(NOT _name MATCHES "^DISABLED_" AND NOT _suite MATCHES "(^|/)DISABLED_")
      list(APPEND _tests_${_suite} "${_name}")
    endif()
  endif()
endforeach()

set(_exe "${EXE}")
set(_text "")
macro(_register name filter timeout)
  string(APPEND _text "add_test([=[${name}]=] [=[${_exe}]=] [=[--gtest_filter=${filter}]=])\n")
  string(APPEND _text "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKDIR}]=]"
    " TIMEOUT ${timeout} SKIP_RETURN_CODE 77")
  if(ENVIRON)
    string(APPEND _text " ENVIRONMENT [=[${ENVIRON}]=]")
  endif()
endmacro()

foreach(_suite IN LISTS _suites)
  set(_plain "")
  set(_played "")
  foreach(_test IN LISTS _tests_${_suite})
    if("${_suite}.${_test}" MATCHES "${PLAYERS}")
      list(APPEND _played "${_test}")
    elseif(SEPARATE AND _suite MATCHES "${SEPARATE}")
      _register("${_suite}.${_test}" "${_suite}.${_test}" "${TIMEOUT}")
      string(APPEND _text ")\n")
    else()
      list(APPEND _plain "${_test}")
    endif()
  endforeach()
  set(_cost 1000)
  if(LONG AND _suite MATCHES "${LONG}")
    set(_cost 2000)
  endif()
  foreach(_test IN LISTS _played)
    if("${_suite}.${_test}" MATCHES "${WEB_VIEWS}" OR NOT SERVER)
      _register("${_suite}.${_test}" "${_suite}.${_test}" "${TIMEOUT}")
      string(APPEND _text " PROCESSORS 3 LABELS player COST ${_cost})\n")
    else()
      set(_environ "PLENWICK_PLAYER_SERVER=${SERVER}")
      if(ENVIRON)
        set(_environ "${ENVIRON};${_environ}")
      endif()
      set(_saved "${ENVIRON}")
      set(ENVIRON "${_environ}")
      _register("${_suite}.${_test}" "${_suite}.${_test}" "${TIMEOUT}")
      set(ENVIRON "${_saved}")
      string(APPEND _text " FIXTURES_REQUIRED player_server LABELS player COST ${_cost})\n")
    endif()
  endforeach()
  if(_plain)
    if(_played)
      # The suite without its player tests.
      list(TRANSFORM _played PREPEND "${_suite}.")
      list(JOIN _played ":" _minus)
      set(_filter "${_suite}.*-${_minus}")
    else()
      set(_filter "${_suite}.*")
    endif()
    list(LENGTH _plain _count)
    # A suite's limit grows with its number of tests, up to three times one test's; larger
    # suites start first, as they tend to take longer.
    set(_times ${_count})
    if(_times GREATER 3)
      set(_times 3)
    endif()
    math(EXPR _limit "${TIMEOUT} * ${_times}")
    _register("${_suite}" "${_filter}" "${_limit}")
    string(APPEND _text " COST ${_count})\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${_text}")
