# Run by cpack once the files are staged: strips the executable as Debian's
# packaging tools do (debug symbols and the compiler's .comment and .note
# sections out, the build id kept).
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/lumvex")
if(NOT programs)
  message(FATAL_ERROR "no staged bin/lumvex under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_LUMVEX_STRIP}" --remove-section=.comment --remove-section=.note --strip-unneeded
    "${program}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip failed on ${program}")
  endif()
endforeach()
