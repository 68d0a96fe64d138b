# lumvex_module(<name> DIRS <dir>... [PUBLIC_DEPS <target>...] [DEPS <target>...]
#               [TEST_DEPS <target>...] [COMPONENT <prefix>] [OBJECT])
#
# One static library per module, built from every .cpp in the given folders
# (not recursive) except tests (*_test.cpp) and test support (files in a
# `testing/` sub-folder). Test support becomes lumvex_<name>_testing, and the
# tests one program lumvex_<name>_tests registered with CTest.
#
# Includes: the module offers its component's include root (see
# lumvex_component_root in the root CMakeLists.txt) and nothing else, so a
# target sees another component's headers only when it links one of that
# component's modules. The component is the one whose folder holds the
# calling CMakeLists.txt, unless COMPONENT names it.
#
# Dependencies: DEPS are the module's own business (PRIVATE); PUBLIC_DEPS are
# the ones its headers include. Tests and test support see both.
#
# OBJECT makes an object library: its definitions are linked into every
# program that links it, whatever the order of the other libraries (the
# platform wiring that defines what the core only declares).
#
# GCC 12 reports false -Wrestrict overlaps inside std::string at -O3, so that
# one stays a warning.
set(LUMVEX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror
  $<$<CXX_COMPILER_ID:GNU>:-Wno-error=restrict>)

# The component prefix of a folder of the source tree ("lumvex-core",
# "platform", "shell", …): the component whose folder's first part is the
# folder's first part.
function(lumvex_component_of dir out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  string(REGEX REPLACE "/.*" "" top "${rel}")
  set(found "")
  foreach(entry IN LISTS LUMVEX_COMPONENT_ROOTS)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 prefix)
    list(GET pair 1 folder)
    string(REGEX REPLACE "/.*" "" folder_top "${folder}")
    if(folder_top STREQUAL top)
      set(found ${prefix})
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "${dir} belongs to no component of LUMVEX_COMPONENT_ROOTS")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(lumvex_module name)
  cmake_parse_arguments(M "OBJECT" "COMPONENT" "DIRS;DEPS;PUBLIC_DEPS;TEST_DEPS" ${ARGN})
  if(NOT M_COMPONENT)
    lumvex_component_of(${CMAKE_CURRENT_SOURCE_DIR} M_COMPONENT)
  endif()
  lumvex_component_root(${M_COMPONENT} root)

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
    if(M_OBJECT)
      add_library(lumvex_${name} OBJECT ${srcs})
    else()
      add_library(lumvex_${name} STATIC ${srcs})
    endif()
    target_compile_options(lumvex_${name} PRIVATE ${LUMVEX_WARNINGS})
    target_link_libraries(lumvex_${name} PUBLIC ${M_PUBLIC_DEPS} PRIVATE ${M_DEPS})
    target_include_directories(lumvex_${name} PUBLIC ${root})
  else()
    # A module that is only headers so far.
    add_library(lumvex_${name} INTERFACE)
    target_link_libraries(lumvex_${name} INTERFACE ${M_PUBLIC_DEPS} ${M_DEPS})
    target_include_directories(lumvex_${name} INTERFACE ${root})
  endif()

  if(LUMVEX_BUILD_TESTS)
    # Test support of the core (temporary folders, file helpers) for every
    # module's tests.
    set(base_testing)
    if(NOT name STREQUAL "base")
      set(base_testing lumvex_base_testing)
    endif()
    if(support)
      add_library(lumvex_${name}_testing STATIC ${support})
      target_compile_options(lumvex_${name}_testing PRIVATE ${LUMVEX_WARNINGS})
      target_link_libraries(lumvex_${name}_testing
        PUBLIC lumvex_${name} ${M_PUBLIC_DEPS} ${M_DEPS} GTest::gtest ${M_TEST_DEPS} ${base_testing})
    endif()
    if(tests)
      add_executable(lumvex_${name}_tests ${tests})
      target_compile_options(lumvex_${name}_tests PRIVATE ${LUMVEX_WARNINGS})
      target_link_libraries(lumvex_${name}_tests PRIVATE lumvex_${name} ${M_PUBLIC_DEPS} ${M_DEPS} ${M_TEST_DEPS}
        ${base_testing} GTest::gtest GTest::gtest_main GTest::gmock)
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
