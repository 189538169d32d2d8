# Link options for a loadable plug-in module: only `main` is exported,
# the C++ runtime is linked in statically and kept private, and an
# unresolved symbol fails the link instead of the host's dlopen.
function(vevara_plugin_link_options target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/frame/exports.map
    -Wl,--no-undefined -Wl,--exclude-libs,ALL)
  if(NOT VEVARA_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    ${PROJECT_SOURCE_DIR}/frame/exports.map)
endfunction()
