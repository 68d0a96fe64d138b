# lumvex_embed_assets(<library> <front-end folder>)
#
# Makes the static library <library> that defines
# lumvex::assets::packaged_asset_table() ("shell/context/packaged_assets.h")
# over every file the folder holds when the library is built. The folder is
# read on every build; the generated source changes, and the library is
# rebuilt, only when the folder's content did. When the page's build target
# `web_dist` exists (now or by the end of the configuration) the folder is
# read after it has run. A missing or empty folder gives an empty table.
function(lumvex_embed_assets library dist)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${library}_generated.cpp)
  add_custom_target(${library}_generate
    COMMAND lumvex_embed_assets_tool ${dist} ${generated}
    BYPRODUCTS ${generated}
    COMMENT "Packaging the page from ${dist}"
    VERBATIM)
  add_library(${library} STATIC ${generated})
  add_dependencies(${library} ${library}_generate)
  target_link_libraries(${library} PUBLIC lumvex_shell_context)
  # The page's build may be defined after this call (web/ comes later in
  # the tree), so the link to it is made once the whole tree is read.
  cmake_language(EVAL CODE "
    cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _lumvex_embed_assets_after_web [[${library}_generate]])")
endfunction()

function(_lumvex_embed_assets_after_web generate_target)
  if(TARGET web_dist)
    add_dependencies(${generate_target} web_dist)
  endif()
endfunction()
