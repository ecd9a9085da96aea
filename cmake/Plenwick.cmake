# Helpers shared by every folder of the project.
#
# plenwick_library(<name> [DEPS <targets...>] [EXCLUDE <files...>])
#   Builds every .cpp of the calling folder into the static library plenwick_<name>.
#   Sources are globbed, so adding a file needs no edit here.
#
# plenwick_tests(<folder> [TIMEOUT <seconds>] [DEPS <targets...>])
#   Builds every .cpp of tests/<folder> into one GoogleTest executable test_<folder>
#   and registers its tests with ctest (plenwick_register_tests below), each with the time limit
#   (300 s unless given).

find_package(Threads REQUIRED)

function(plenwick_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_x IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM _srcs ${CMAKE_CURRENT_SOURCE_DIR}/${_x})
  endforeach()
  if(NOT _srcs)
    set(_stub ${CMAKE_CURRENT_BINARY_DIR}/plenwick_${name}_empty.cpp)
    if(NOT EXISTS ${_stub})
      file(WRITE ${_stub} "// This library has no sources yet.\nnamespace plenwick_${name}_empty {}\n")
    endif()
    set(_srcs ${_stub})
  endif()
  add_library(plenwick_${name} STATIC ${_srcs})
  target_include_directories(plenwick_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(plenwick_${name} PRIVATE ${PLENWICK_WARNINGS})
  target_link_libraries(plenwick_${name} PUBLIC ${ARG_DEPS})
endfunction()

function(plenwick_tests folder)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  find_package(GTest REQUIRED)
  add_executable(test_${folder} ${_srcs})
  target_compile_options(test_${folder} PRIVATE ${PLENWICK_WARNINGS})
  # The sanitizer build checks the tests' own code unoptimised: their assertions compile in little
  # more than half the time, and the code under test (the libraries) keeps the build's level.
  if(PLENWICK_SANITIZE)
    target_compile_options(test_${folder} PRIVATE -O0)
  endif()
  target_compile_definitions(test_${folder} PRIVATE
    PLENWICK_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    PLENWICK_CORPUS_DIR="${PLENWICK_CORPUS_DIR}"
    PLENWICK_BUNDLE_DIR="${PLENWICK_BUNDLE_DIR}"
    PLENWICK_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}/tests")
  target_link_libraries(test_${folder} PRIVATE ${ARG_DEPS} plenwick_test_main Threads::Threads)
  add_dependencies(test_${folder} plenwick_bundle)
  plenwick_register_tests(test_${folder} TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "PLENWICK_BUNDLE=${PLENWICK_BUNDLE_DIR}")
endfunction()

# The tests that start a player: a browser or a web view of their own, several processes that
# want more than one core. By test suite, or by full name where only some tests of a suite play
# (a parameterized test's name has its instantiation's prefix before a slash).
set(PLENWICK_PLAYER_TESTS
  BackgroundPlayerTest BitmapPlayerTest CompiledScriptPlayback CorpusPlayback CorpusRewritePlayback
  CorpusTargetPlayerTest DesktopPlayerTest DisplayPlayerTest EffectsPlayerTest HtmlPagePlayer ImportPlayerTest
  MainWindowPlayerTest MessagePlayerTest PlacementPlayerTest PreloaderPlayerTest ProjectorPlayerTest RuffleFrameSourceTest
  SaverPrograms SoundPlayer TargetSoundPlayerTest TextRendering
  DisplayPageTest.ThePreviewControlShowsTheDisplay
  SwfPreviewControlTest.TheBundlesPlugInShowsADisplayOnlyPreview)

# Of those, the tests that start a web view of the program's own (the others play in the test
# run's player server, tests/player/play-movies.mjs --start, started once for the whole run).
set(PLENWICK_WEB_VIEW_TESTS
  DesktopPlayerTest RuffleFrameSourceTest DisplayPageTest.ThePreviewControlShowsTheDisplay
  SwfPreviewControlTest.TheBundlesPlugInShowsADisplayOnlyPreview)

# Player suites whose tests play longest (the corpora, every library display): they start before
# the other player tests, so that a parallel run does not end on them with cores left idle.
set(PLENWICK_LONG_PLAYER_SUITES
  CompiledScriptPlayback CorpusPlayback CorpusRewritePlayback CorpusTargetPlayerTest DisplayPlayerTest)

# Suites whose tests each start and end the whole program in the test's process: one process a
# test, as a second run in the same process does not come to its end.
set(PLENWICK_SEPARATE_TESTS ApplicationTest)

# plenwick_register_tests(<test executable> [TIMEOUT <seconds>] [ENVIRONMENT <one entry>])
#   Registers the tests of a GoogleTest executable with ctest once it is linked
#   (cmake/RegisterTests.cmake): one ctest test per suite, and one per test that starts a player,
#   labelled "player" (`ctest -L player` runs them): those that start a web view of their own
#   weighted as three processors, the others playing in the run's player server. The
#   executable links plenwick_test_main, whose status 77 ctest takes as a skip.
function(plenwick_register_tests executable)
  cmake_parse_arguments(ARG "" "TIMEOUT;ENVIRONMENT" "" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  string(REPLACE "." "\\." _names "${PLENWICK_PLAYER_TESTS}")
  string(REPLACE ";" "|" _names "${_names}")
  string(REPLACE "." "\\." _views "${PLENWICK_WEB_VIEW_TESTS}")
  string(REPLACE ";" "|" _views "${_views}")
  string(REPLACE ";" "|" _separate "${PLENWICK_SEPARATE_TESTS}")
  string(REPLACE ";" "|" _long "${PLENWICK_LONG_PLAYER_SUITES}")
  set(_base "${CMAKE_CURRENT_BINARY_DIR}/${executable}")
  string(CONCAT _params
    "set(EXE [=[$<TARGET_FILE:${executable}>]=])\n"
    "set(OUT [=[${_base}_tests.cmake]=])\n"
    "set(WORKDIR [=[${CMAKE_CURRENT_BINARY_DIR}]=])\n"
    "set(TIMEOUT ${ARG_TIMEOUT})\n"
    "set(ENVIRON [=[${ARG_ENVIRONMENT}]=])\n"
    "set(PLAYERS [=[(^|/)(${_names})(\\.|$)]=])\n"
    "set(WEB_VIEWS [=[(^|/)(${_views})(\\.|$)]=])\n"
    "set(SERVER [=[${PLENWICK_PLAYER_SERVER_FILE}]=])\n"
    "set(SEPARATE [=[^(${_separate})$]=])\n"
    "set(LONG [=[(^|/)(${_long})$]=])\n")
  file(GENERATE OUTPUT "${_base}_params.cmake" CONTENT "${_params}")
  add_custom_command(TARGET ${executable} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D "PARAMS=${_base}_params.cmake" -P "${CMAKE_SOURCE_DIR}/cmake/RegisterTests.cmake"
    BYPRODUCTS "${_base}_tests.cmake"
    VERBATIM)
  # The list is written again when its settings changed after the executable was linked.
  file(WRITE "${_base}_include.cmake"
    "if(EXISTS [=[${_base}_tests.cmake]=] AND [=[${_base}_params.cmake]=] IS_NEWER_THAN [=[${_base}_tests.cmake]=])\n"
    "  execute_process(COMMAND [=[${CMAKE_COMMAND}]=] -D [=[PARAMS=${_base}_params.cmake]=] -P [=[${CMAKE_SOURCE_DIR}/cmake/RegisterTests.cmake]=])\n"
    "endif()\n"
    "if(EXISTS [=[${_base}_tests.cmake]=])\n"
    "  include([=[${_base}_tests.cmake]=])\n"
    "else()\n"
    "  add_test(${executable}_NOT_BUILT ${executable}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_base}_include.cmake")
endfunction()

# plenwick_forbid_links(<target> FORBID <libraries...>)
#   Stops the configuration when the target links any of the libraries, directly or through
#   the libraries it links: a layer that must build without a toolkit says so here.
function(plenwick_forbid_links target)
  cmake_parse_arguments(ARG "" "" "FORBID" ${ARGN})
  _plenwick_link_closure(${target} _linked)
  foreach(_t IN LISTS ARG_FORBID)
    if(_t IN_LIST _linked)
      message(FATAL_ERROR "${target} links ${_t}, which it must not")
    endif()
  endforeach()
endfunction()

# plenwick_precompile_headers()
#   Called once every target is defined: gives each target of several sources a precompiled
#   header of the library headers its sources parse again and again (the standard library, and
#   GoogleTest and Qt where the target links them), built with the target's own flags. Parsing
#   those headers is most of a compile of ours. Nothing is done unless PLENWICK_PCH is on.
function(plenwick_precompile_headers)
  if(NOT PLENWICK_PCH)
    return()
  endif()
  set(_std <algorithm> <array> <chrono> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
    <fstream> <functional> <map> <memory> <optional> <set> <sstream> <string> <string_view> <utility> <vector>)
  set(_dirs ${CMAKE_SOURCE_DIR})
  while(_dirs)
    list(POP_FRONT _dirs _dir)
    get_property(_subdirs DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_subdirs})
    get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_t IN LISTS _targets)
      get_target_property(_type ${_t} TYPE)
      if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        continue()
      endif()
      # A header is worth precompiling for a few sources, not for one or two.
      get_target_property(_srcs ${_t} SOURCES)
      list(FILTER _srcs INCLUDE REGEX "\\.cpp$")
      list(LENGTH _srcs _count)
      if(_count LESS 3)
        continue()
      endif()
      _plenwick_link_closure(${_t} _closure)
      set(_headers ${_std})
      if("GTest::gtest" IN_LIST _closure OR "GTest::GTest" IN_LIST _closure OR "plenwick_test_main" IN_LIST _closure)
        list(APPEND _headers <gtest/gtest.h>)
      endif()
      # Qt's modules, each with those it is built on.
      set(_qt)
      foreach(_l IN LISTS _closure)
        if(_l MATCHES "^Qt6::(Widgets|WebEngineWidgets|UiTools|OpenGLWidgets)$")
          list(APPEND _qt Core Gui Widgets)
        elseif(_l MATCHES "^Qt6::Gui$")
          list(APPEND _qt Core Gui)
        elseif(_l MATCHES "^Qt6::(Core|Test)$")
          list(APPEND _qt Core ${CMAKE_MATCH_1})
        endif()
      endforeach()
      foreach(_module Core Gui Widgets Test)
        if(_module IN_LIST _qt)
          list(APPEND _headers <Qt${_module}/Qt${_module}>)
        endif()
      endforeach()
      target_precompile_headers(${_t} PRIVATE ${_headers})
    endforeach()
  endwhile()
endfunction()

# Every library the target links, directly or through the libraries it links (by name: a
# package's imported target is not seen outside the folder that found the package).
function(_plenwick_link_closure target out)
  set(_seen)
  set(_todo ${target})
  while(_todo)
    list(POP_FRONT _todo _t)
    if(_t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_t})
    if(NOT TARGET ${_t})
      continue()
    endif()
    get_target_property(_libs ${_t} INTERFACE_LINK_LIBRARIES)
    get_target_property(_type ${_t} TYPE)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_own ${_t} LINK_LIBRARIES)
      if(_own)
        list(APPEND _libs ${_own})
      endif()
    endif()
    foreach(_l IN LISTS _libs)
      if(_l AND NOT _l MATCHES "^\\$<")
        list(APPEND _todo ${_l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()
