# Read by cpack: the package's name, version and the program's description of
# itself from the facts the build wrote from the program's application
# context (package_facts.cpp).
if(NOT EXISTS "${CPACK_LUMVEX_FACTS_FILE}")
  message(FATAL_ERROR "${CPACK_LUMVEX_FACTS_FILE} is missing: build the project before packaging it")
endif()
include("${CPACK_LUMVEX_FACTS_FILE}")
string(TOLOWER "${LUMVEX_PACKAGE_NAME}" CPACK_PACKAGE_NAME)
set(CPACK_PACKAGE_VERSION "${LUMVEX_PACKAGE_VERSION}")
set(CPACK_PACKAGE_VENDOR "${LUMVEX_PACKAGE_AUTHORS}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_LUMVEX_SYNOPSIS}")

# The extended description: the program's own description, wrapped at 72
# columns, a paragraph break, then the details.
string(REGEX REPLACE "[ \t\n]+" ";" words "${LUMVEX_PACKAGE_DESCRIPTION}")
set(wrapped "")
set(line "")
foreach(word IN LISTS words)
  string(LENGTH "${line} ${word}" width)
  if(line STREQUAL "")
    set(line "${word}")
  elseif(width GREATER 72)
    string(APPEND wrapped "${line}\n")
    set(line "${word}")
  else()
    string(APPEND line " ${word}")
  endif()
endforeach()
string(APPEND wrapped "${line}")
set(CPACK_PACKAGE_DESCRIPTION "${wrapped}.\n\n${CPACK_LUMVEX_DETAILS}")
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME}")
