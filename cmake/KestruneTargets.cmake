# One library per folder. Sources are the folder's own .cpp files (not its
# sub-folders, which are libraries of their own); includes are written from
# the repository root.
function(kestrune_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SYSTEM_DEPS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KESTRUNE_LIBRARIES ${name})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_SYSTEM_DEPS})
  endif()
endfunction()

# One GoogleTest executable per test file in the calling folder. Files named
# *_concurrency_test.cpp carry the label "concurrency" (the ThreadSanitizer run
# picks those).
function(kestrune_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(test_source ${tests})
    get_filename_component(test_name ${test_source} NAME_WE)
    # The ThreadSanitizer build runs only the concurrency tests: build no more.
    if(KESTRUNE_TSAN AND NOT test_name MATCHES "_concurrency_test$")
      continue()
    endif()
    set(target ${folder}_${test_name})
    string(REPLACE "/" "_" target ${target})
    add_executable(${target} ${test_source})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    target_compile_definitions(${target} PRIVATE KESTRUNE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${folder})
    if(test_name MATCHES "_concurrency_test$")
      # Discovery hands each property a single value, so the list of two
      # labels is set once the discovered tests are known.
      set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
      file(WRITE ${label_file}
        "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${folder};concurrency\")\nendif()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
    endif()
  endforeach()
endfunction()

# One libFuzzer target per file in fuzz/ named fuzz_<what>.cpp.
function(kestrune_fuzzer source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# Benchmarks and fuzzers may reach any layer.
function(kestrune_all_libraries out)
  get_property(libs GLOBAL PROPERTY KESTRUNE_LIBRARIES)
  set(${out} ${libs} PARENT_SCOPE)
endfunction()
