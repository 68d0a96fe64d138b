# Read by cpack: the package's name, version and summary from the facts the
# build wrote from the program's application context (package_facts.cpp).
if(NOT EXISTS "${CPACK_LUMVEX_FACTS_FILE}")
  message(FATAL_ERROR "${CPACK_LUMVEX_FACTS_FILE} is missing: build the project before packaging it")
endif()
include("${CPACK_LUMVEX_FACTS_FILE}")
string(TOLOWER "${LUMVEX_PACKAGE_NAME}" CPACK_PACKAGE_NAME)
set(CPACK_PACKAGE_VERSION "${LUMVEX_PACKAGE_VERSION}")
set(CPACK_PACKAGE_VENDOR "${LUMVEX_PACKAGE_AUTHORS}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${LUMVEX_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME}")
