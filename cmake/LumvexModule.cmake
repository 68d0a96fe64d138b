# lumvex_module(<name> DIRS <dir>... [DEPS <target>...])
#
# One static library per module, built from every .cpp in the given folders
# (not recursive) except tests (*_test.cpp) and test support (files in a
# `testing/` sub-folder). Test support becomes lumvex_<name>_testing, and the
# tests one program lumvex_<name>_tests registered with CTest.
# GCC 12 reports false -Wrestrict overlaps inside std::string at -O3, so that
# one stays a warning.
set(LUMVEX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror
  $<$<CXX_COMPILER_ID:GNU>:-Wno-error=restrict>)

function(lumvex_module name)
  cmake_parse_arguments(M "" "" "DIRS;DEPS;TEST_DEPS" ${ARGN})
  set(srcs)
  set(tests)
  set(support)
  foreach(dir IN LISTS M_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    foreach(f IN LISTS found)
      if(f MATCHES "_test\\.cpp$")
        list(APPEND tests ${f})
      else()
        list(APPEND srcs ${f})
      endif()
    endforeach()
    file(GLOB found_support CONFIGURE_DEPENDS ${dir}/testing/*.cpp)
    list(APPEND support ${found_support})
  endforeach()

  if(srcs)
    add_library(lumvex_${name} STATIC ${srcs})
    target_compile_options(lumvex_${name} PRIVATE ${LUMVEX_WARNINGS})
    target_link_libraries(lumvex_${name} PUBLIC ${M_DEPS})
    target_include_directories(lumvex_${name} PUBLIC ${LUMVEX_INCLUDE_ROOTS})
  else()
    # A module that is only headers so far.
    add_library(lumvex_${name} INTERFACE)
    target_link_libraries(lumvex_${name} INTERFACE ${M_DEPS})
    target_include_directories(lumvex_${name} INTERFACE ${LUMVEX_INCLUDE_ROOTS})
  endif()

  if(LUMVEX_BUILD_TESTS)
    if(support)
      add_library(lumvex_${name}_testing STATIC ${support})
      target_compile_options(lumvex_${name}_testing PRIVATE ${LUMVEX_WARNINGS})
      target_link_libraries(lumvex_${name}_testing PUBLIC lumvex_${name} GTest::gtest ${M_TEST_DEPS})
      if(NOT name STREQUAL "base")
        target_link_libraries(lumvex_${name}_testing PUBLIC lumvex_base_testing)
      endif()
    endif()
    if(tests)
      add_executable(lumvex_${name}_tests ${tests})
      target_compile_options(lumvex_${name}_tests PRIVATE ${LUMVEX_WARNINGS})
      target_link_libraries(lumvex_${name}_tests PRIVATE lumvex_${name} ${M_TEST_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
      if(NOT name STREQUAL "base")
        # Shared test support: temporary folders and file helpers.
        target_link_libraries(lumvex_${name}_tests PRIVATE lumvex_base_testing)
      endif()
      if(support)
        target_link_libraries(lumvex_${name}_tests PRIVATE lumvex_${name}_testing)
      endif()
      gtest_discover_tests(lumvex_${name}_tests
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES ENVIRONMENT "LUMVEX_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
        DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endfunction()
