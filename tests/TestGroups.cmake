# Lists the tests of a gtest binary and writes one ctest test per group of
# them to OUTPUT: a suite's plain tests run in one process, and the tests of a
# parameterised suite run in one process per parameter. Every test still runs
# once; starting the large test binary (under the sanitizers above all) costs
# more than most single tests, so the processes are what the grouping saves.
#
#   cmake -D BINARY=... -D OUTPUT=... -D WORKING_DIR=... [-D "EMULATOR=command args"]
#         [-D NO_LEAK_SUITES=regex] [-D NO_LEAK_ENV=...] -P TestGroups.cmake
#
# Groups whose suite matches the regex NO_LEAK_SUITES run with NO_LEAK_ENV in
# their environment.
cmake_minimum_required(VERSION 3.25)
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
execute_process(COMMAND ${emulator} ${BINARY} --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors
  TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${BINARY} --gtest_list_tests failed (${status}): ${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(groups "")
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*$" "" line "${line}")  # gtest's "# GetParam() = ..." notes
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)$")
    set(test "${CMAKE_MATCH_1}")
    if(test MATCHES "^DISABLED_" OR suite MATCHES "^DISABLED_")
      continue()
    endif()
    if(test MATCHES "/([^/]+)$")
      set(group "${suite}.*/${CMAKE_MATCH_1}")
    else()
      set(group "${suite}")
    endif()
    if(NOT group IN_LIST groups)
      list(APPEND groups "${group}")
    endif()
  endif()
endforeach()
if(NOT groups)
  message(FATAL_ERROR "${BINARY} lists no tests")
endif()

set(command "")
foreach(word IN LISTS emulator ITEMS "${BINARY}")
  string(APPEND command " [=[${word}]=]")
endforeach()
set(script "")
foreach(group IN LISTS groups)
  if(group MATCHES "\\*")
    set(filter "${group}")
  else()
    set(filter "${group}.*")
  endif()
  string(REGEX REPLACE "\\.\\*/" "/" name "${group}")  # Suite.*/param -> Suite/param
  string(APPEND script "add_test([=[${name}]=]${command} [=[--gtest_filter=${filter}]=])\n")
  string(APPEND script "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKING_DIR}]=])\n")
  string(REGEX REPLACE "\\..*$" "" suite "${group}")
  if(NO_LEAK_SUITES AND suite MATCHES "${NO_LEAK_SUITES}")
    string(APPEND script "set_tests_properties([=[${name}]=] PROPERTIES ENVIRONMENT [=[${NO_LEAK_ENV}]=])\n")
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${script}")
