# The layer table (cmake/layers.txt, read by scripts/check-includes.py as
# well): adds every library folder it names, lowest layer first, and keeps
# the list of those folders in the global property KESTRUNE_LAYER_FOLDERS so
# that a parent folder does not add them again. Rows marked "top" (tools,
# tests, fuzz, bench) are added by the caller.
function(kestrune_add_layers table)
  file(STRINGS ${table} rows)
  set(folders "")
  foreach(row ${rows})
    string(REGEX REPLACE "#.*" "" row "${row}")
    string(STRIP "${row}" row)
    if(row STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
    list(LENGTH fields count)
    if(count LESS 3 OR count GREATER 4)
      message(FATAL_ERROR "${table}: a row is: layer folders on [flags]: ${row}")
    endif()
    if(count EQUAL 4)
      list(GET fields 3 flags)
      if(flags MATCHES "(^|,)top(,|$)")
        continue()
      endif()
    endif()
    list(GET fields 1 row_folders)
    string(REPLACE "," ";" row_folders "${row_folders}")
    list(APPEND folders ${row_folders})
  endforeach()
  set_property(GLOBAL PROPERTY KESTRUNE_LAYER_FOLDERS ${folders})
  foreach(folder ${folders})
    if(EXISTS ${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      add_subdirectory(${PROJECT_SOURCE_DIR}/${folder} ${PROJECT_BINARY_DIR}/${folder})
    endif()
  endforeach()
endfunction()

# Whether <folder> (from the repository root) is a layer's folder, which the
# top CMakeLists.txt adds itself.
function(kestrune_is_layer_folder out folder)
  get_property(folders GLOBAL PROPERTY KESTRUNE_LAYER_FOLDERS)
  if(folder IN_LIST folders)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# One library per folder. Sources are the folder's own .cpp files (not its
# sub-folders, which are libraries of their own); includes are written from
# the repository root.
#
#   kestrune_library(name [PUBLIC deps...] [PRIVATE deps...] [SYSTEM_DEPS deps...])
#
# PUBLIC: what the folder's headers include, so every user of the library
# gets it too. PRIVATE: what only its .cpp files include. SYSTEM_DEPS are
# libraries from outside the project (linked PUBLIC, as before). A folder
# without .cpp files is a header-only (INTERFACE) library, whose
# dependencies are all public. DEPS is the older spelling of PUBLIC.
# scripts/check-includes.py holds these lists to what the files include.
function(kestrune_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE;DEPS;SYSTEM_DEPS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KESTRUNE_LIBRARIES ${name})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    if(KESTRUNE_UNITY)
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KESTRUNE_UNITY})
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} ${ARG_DEPS} ${ARG_SYSTEM_DEPS} PRIVATE ${ARG_PRIVATE})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC} ${ARG_DEPS} ${ARG_SYSTEM_DEPS} ${ARG_PRIVATE})
  endif()
endfunction()

# The tests of one folder: one GoogleTest executable, <folder>_tests, holds
# every *_test.cpp of the calling folder, and a second one,
# <folder>_concurrency_tests, its *_concurrency_test.cpp files, whose tests
# carry the label "concurrency" as well (the ThreadSanitizer build makes and
# runs only those). Each test is its own ctest entry, run in its own
# process; with KESTRUNE_TEST_WHOLE_EXECUTABLES each executable is one entry
# instead, all its tests in one process (a sanitizer runtime takes a fifth
# of a second to start, more than most tests take to run). LIBS are what the
# tests link.
function(kestrune_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  # "<folder>:concurrency" in the list builds only the folder's concurrency tests.
  set(only_concurrency OFF)
  if(KESTRUNE_TEST_FOLDERS AND NOT folder IN_LIST KESTRUNE_TEST_FOLDERS)
    if(NOT "${folder}:concurrency" IN_LIST KESTRUNE_TEST_FOLDERS)
      return()
    endif()
    set(only_concurrency ON)
  endif()
  set_property(DIRECTORY PROPERTY KESTRUNE_TEST_FOLDER ${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(concurrency_sources ${sources})
  list(FILTER concurrency_sources INCLUDE REGEX "_concurrency_test\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "_concurrency_test\\.cpp$")
  string(REPLACE "/" "_" base ${folder})
  set(concurrency_target ${base}_concurrency_tests)
  if(sources AND NOT KESTRUNE_TSAN AND NOT only_concurrency)
    _kestrune_test_executable(${base}_tests ${folder} "${sources}" "${ARG_LIBS}")
  endif()
  if(concurrency_sources)
    _kestrune_test_executable(${concurrency_target} ${folder} "${concurrency_sources}" "${ARG_LIBS}")
    if(KESTRUNE_TEST_WHOLE_EXECUTABLES)
      set_tests_properties(${concurrency_target} PROPERTIES LABELS "${folder};concurrency")
    else()
      # Discovery hands each property a single value, so the list of two
      # labels is set once the discovered tests are known.
      set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${concurrency_target}_labels.cmake)
      file(WRITE ${label_file}
        "if(${concurrency_target}_TESTS)\n  set_tests_properties(\${${concurrency_target}_TESTS} PROPERTIES LABELS \"${folder};concurrency\")\nendif()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
    endif()
    add_dependencies(concurrency_tests ${concurrency_target})
  endif()
endfunction()

# The name of the test executable that holds <file> of the test folder
# <folder> (for what one file needs beyond the folder's LIBS: a library, a
# definition); empty where this configuration does not build it (the
# ThreadSanitizer build makes only the concurrency tests). Test it with
# if(TARGET ...).
function(kestrune_test_target out folder file)
  string(REPLACE "/" "_" base ${folder})
  if(file MATCHES "_concurrency_test\\.cpp$")
    set(${out} ${base}_concurrency_tests PARENT_SCOPE)
  elseif(KESTRUNE_TSAN)
    set(${out} "" PARENT_SCOPE)
  else()
    set(${out} ${base}_tests PARENT_SCOPE)
  endif()
endfunction()

# The headers nearly every test reads, precompiled once and shared by every
# test executable (a fifth of a batch's compile time under the sanitizers).
# Only what any test may include: GoogleTest, the standard library, core.
# The holder is an executable with the tests' flags, as a shared
# precompiled header must be (position-independent as an executable).
function(_kestrune_test_headers)
  if(TARGET kestrune_test_headers)
    return()
  endif()
  add_executable(kestrune_test_headers EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/support/PrecompiledHeaders.cpp)
  set_target_properties(kestrune_test_headers PROPERTIES KESTRUNE_TEST ON)
  target_include_directories(kestrune_test_headers PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(kestrune_test_headers PRIVATE GTest::gtest Threads::Threads)
  target_compile_options(kestrune_test_headers PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:${KESTRUNE_TEST_OPTIMIZATION}>)
  target_precompile_headers(kestrune_test_headers PRIVATE
    <gtest/gtest.h> <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
    <fstream> <functional> <map> <memory> <random> <set> <sstream> <string> <thread> <vector>
    [["core/MException.h"]] [["core/MString.h"]])
endfunction()

# What every test shares to run in a home of its own
# (tests/support/OwnHome.h): the main of the test executables, and the
# launcher the other tests run through (kestrune_add_test).
function(_kestrune_test_support)
  if(TARGET kestrune_test_main)
    return()
  endif()
  add_library(kestrune_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  add_executable(kestrune_own_home ${PROJECT_SOURCE_DIR}/tests/support/OwnHomeRun.cpp)
  foreach(target kestrune_test_main kestrune_own_home)
    set_target_properties(${target} PROPERTIES KESTRUNE_TEST ON)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  endforeach()
  target_link_libraries(kestrune_test_main PUBLIC GTest::gtest)
endfunction()

# A test that is not a GoogleTest executable of ours (a script, a tool, the
# VST 3 validator), run in a home of its own, as those executables run:
#   kestrune_add_test(NAME <name> COMMAND <command> [<argument>...])
# A command that names a target runs that target's file.
function(kestrune_add_test)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "NAME" "COMMAND")
  _kestrune_test_support()
  list(POP_FRONT ARG_COMMAND command)
  if(TARGET ${command})
    set(command $<TARGET_FILE:${command}>)
  endif()
  add_test(NAME ${ARG_NAME} COMMAND $<TARGET_FILE:kestrune_own_home> ${command} ${ARG_COMMAND})
endfunction()

function(_kestrune_test_executable target folder sources libs)
  # AllocationCounter.h replaces operator new and realloc for the whole
  # executable: two files defining them would not link.
  set(counting "")
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "#include \"tests/support/AllocationCounter.h\"")
    if(lines)
      list(APPEND counting ${source})
    endif()
  endforeach()
  list(LENGTH counting count)
  if(count GREATER 1)
    message(FATAL_ERROR "${target}: only one file of an executable may include tests/support/AllocationCounter.h, "
      "but these do: ${counting}")
  endif()
  add_executable(${target} ${sources})
  set_target_properties(${target} PROPERTIES KESTRUNE_TEST ON)
  # The main enters a home of the process's own (tests/support/TestMain.cpp).
  _kestrune_test_support()
  target_link_libraries(${target} PRIVATE ${libs} GTest::gtest GTest::gmock kestrune_test_main Threads::Threads)
  target_compile_definitions(${target} PRIVATE KESTRUNE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
                                                KESTRUNE_PYTHON3="${Python3_EXECUTABLE}")
  # The tests' own code builds in two thirds of the time at -O1 as at -O2
  # (g++ builds it no faster at -O0; clang under the sanitizers in half the
  # time: KESTRUNE_TEST_OPTIMIZATION); the libraries under test keep the
  # build's optimisation.
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:${KESTRUNE_TEST_OPTIMIZATION}>)
  # Reading GoogleTest's and our headers is most of a test file's compile
  # time under the sanitizers: the batched builds compile the tests in
  # batches too, a third of the time. File-local names must then be unique
  # across a folder's tests. build/ compiles each file on its own, so a test
  # that forgets an include still fails there.
  if(KESTRUNE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KESTRUNE_UNITY})
  endif()
  if(KESTRUNE_TEST_PCH)
    _kestrune_test_headers()
    target_precompile_headers(${target} REUSE_FROM kestrune_test_headers)
  endif()
  if(KESTRUNE_TEST_WHOLE_EXECUTABLES)
    # KESTRUNE_TEST_LAUNCHER: what the executable is run through, if
    # anything (kestrune_test_display_lock).
    add_test(NAME ${target} COMMAND $<TARGET_PROPERTY:${target},KESTRUNE_TEST_LAUNCHER> $<TARGET_FILE:${target}>
             COMMAND_EXPAND_LISTS)
    set_tests_properties(${target} PROPERTIES LABELS ${folder})
    if(DEFINED KESTRUNE_TEST_COST_${target})
      set_tests_properties(${target} PROPERTIES COST ${KESTRUNE_TEST_COST_${target}})
    endif()
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${folder})
  endif()
endfunction()

# One libFuzzer target per file in fuzz/ named fuzz_<what>.cpp.
# One executable for every fuzz target. Each source is compiled on its own
# (its file-local names stay apart) with its entry points renamed after the
# target; the driver picks the target by the name it was started under, and
# a link "fuzz_<target>" next to the executable starts each one.
function(kestrune_fuzzers executable)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(entries_dir ${CMAKE_CURRENT_BINARY_DIR}/entries)
  set(wrappers "")
  set(declarations "")
  set(table "")
  set(names "")
  foreach(source ${ARG_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    set(wrapper ${entries_dir}/${name}.cpp)
    file(RELATIVE_PATH included ${PROJECT_SOURCE_DIR} ${source})
    file(CONFIGURE OUTPUT ${wrapper} CONTENT
"#define LLVMFuzzerTestOneInput KestruneFuzzRun_${name}
#define LLVMFuzzerInitialize KestruneFuzzInitialize_${name}
#include \"${included}\"
")
    list(APPEND wrappers ${wrapper})
    list(APPEND names ${name})
    string(APPEND declarations
"extern \"C\" int KestruneFuzzRun_${name}(const uint8_t*, size_t);
extern \"C\" int KestruneFuzzInitialize_${name}(int*, char***) __attribute__((weak));
")
    string(APPEND table "    {\"${name}\", KestruneFuzzRun_${name}, KestruneFuzzInitialize_${name}},\n")
  endforeach()
  set(registry ${entries_dir}/FuzzTargets.cpp)
  file(CONFIGURE OUTPUT ${registry} CONTENT
"#include \"fuzz/FuzzDriver.h\"

${declarations}
const KestruneFuzzTarget kKestruneFuzzTargets[] = {
${table}    {nullptr, nullptr, nullptr},
};
")
  add_executable(${executable} ${CMAKE_CURRENT_SOURCE_DIR}/FuzzDriver.cpp ${registry} ${wrappers} ${ARG_SOURCES})
  # The targets' own files are compiled through their wrappers; listed, they
  # still show in the include check and in editors.
  set_source_files_properties(${ARG_SOURCES} PROPERTIES HEADER_FILE_ONLY ON)
  target_link_libraries(${executable} PRIVATE ${ARG_LIBS})
  # Reading these headers took half of each target's compile time.
  target_precompile_headers(${executable} PRIVATE
    <algorithm> <cmath> <cstddef> <cstdint> <cstdlib> <cstring> <functional> <memory> <string> <vector>
    [["core/MBuffer.h"]] [["core/MException.h"]] [["core/MString.h"]] [["io/MMemoryStream.h"]] [["io/MXMLItem.h"]])
  target_link_options(${executable} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${executable} PROPERTIES KESTRUNE_FUZZER ON)
  set(links "")
  foreach(name ${names})
    list(APPEND links COMMAND ${CMAKE_COMMAND} -E create_symlink ${executable} ${CMAKE_CURRENT_BINARY_DIR}/${name})
  endforeach()
  add_custom_command(TARGET ${executable} POST_BUILD ${links} VERBATIM)
  add_custom_target(fuzzers DEPENDS ${executable})
endfunction()

# Benchmarks and fuzzers may reach any layer.
function(kestrune_all_libraries out)
  get_property(libs GLOBAL PROPERTY KESTRUNE_LIBRARIES)
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# Writes what scripts/check-includes.py reads: every target of the project
# with its folder, its sources and its dependencies, one fact a line
# (tab-separated; paths from the repository root):
#   target <name> <type> <folder>     library <name>  (made by kestrune_library)
#   source <name> <file>              link <name> <dependency>  (LINK_LIBRARIES)
#   interface <name> <dependency>     (INTERFACE_LINK_LIBRARIES)
function(kestrune_write_target_manifest file)
  get_property(libraries GLOBAL PROPERTY KESTRUNE_LIBRARIES)
  set(lines "")
  set(directories ${PROJECT_SOURCE_DIR})
  while(directories)
    list(POP_FRONT directories directory)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    list(APPEND directories ${subdirectories})
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "UTILITY")
        continue()
      endif()
      get_target_property(source_dir ${target} SOURCE_DIR)
      file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${source_dir})
      string(APPEND lines "target\t${target}\t${type}\t${folder}\n")
      if(target IN_LIST libraries)
        string(APPEND lines "library\t${target}\n")
      endif()
      get_target_property(sources ${target} SOURCES)
      if(NOT sources)
        set(sources "")
      endif()
      foreach(source ${sources})
        if(source MATCHES "^\\$<")
          continue()
        endif()
        get_filename_component(source ${source} ABSOLUTE BASE_DIR ${source_dir})
        file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${source})
        string(APPEND lines "source\t${target}\t${source}\n")
      endforeach()
      set(link_property LINK_LIBRARIES)
      set(interface_property INTERFACE_LINK_LIBRARIES)
      foreach(kind link interface)
        get_target_property(dependencies ${target} ${${kind}_property})
        if(NOT dependencies)
          set(dependencies "")
        endif()
        foreach(dependency ${dependencies})
          string(APPEND lines "${kind}\t${target}\t${dependency}\n")
        endforeach()
      endforeach()
    endforeach()
  endwhile()
  file(WRITE ${file}.new "${lines}")
  file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
  file(REMOVE ${file}.new)
endfunction()

# x11 display: the tests of the executable holding <file> of <folder> play
# a user at the display (pointer, focus, what is on the screen). They share
# the one display and run one at a time with every other test that takes
# this lock; with KESTRUNE_TEST_OWN_DISPLAYS (whole executables only) the
# executable gets a virtual display of its own instead
# (scripts/with-own-display.sh, a second to start) and runs beside the
# others.
function(kestrune_test_display_lock folder file)
  kestrune_test_target(display_target ${folder} ${file})
  if(NOT TARGET "${display_target}")
    return()
  endif()
  if(KESTRUNE_TEST_WHOLE_EXECUTABLES AND KESTRUNE_TEST_OWN_DISPLAYS)
    set_target_properties(${display_target} PROPERTIES
      KESTRUNE_TEST_LAUNCHER ${PROJECT_SOURCE_DIR}/scripts/with-own-display.sh)
  elseif(KESTRUNE_TEST_WHOLE_EXECUTABLES)
    set_tests_properties(${display_target} PROPERTIES RESOURCE_LOCK x11_display)
  else()
    set(lock_file ${CMAKE_CURRENT_BINARY_DIR}/${display_target}_display_lock.cmake)
    file(WRITE ${lock_file}
      "if(${display_target}_TESTS)\n  set_tests_properties(\${${display_target}_TESTS} PROPERTIES RESOURCE_LOCK x11_display)\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${lock_file})
  endif()
endfunction()
