# vevara_plugin_link_options(target [EXPORTS version-script])
# Link options for a loadable plug-in module: only the script's symbols
# are exported (by default frame/exports.map: `main`), the C++ runtime is
# linked in statically and kept private, and an unresolved symbol fails
# the link instead of the host's dlopen.
function(vevara_plugin_link_options target)
  cmake_parse_arguments(P "" "EXPORTS" "" ${ARGN})
  if(NOT P_EXPORTS)
    set(P_EXPORTS ${PROJECT_SOURCE_DIR}/frame/exports.map)
  endif()
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${P_EXPORTS}
    -Wl,--no-undefined -Wl,--exclude-libs,ALL)
  if(NOT VEVARA_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${P_EXPORTS})
endfunction()

# vevara_check_exports(target [SYMBOL name]): CTests (label `abi`) that
# fail when the built module's dynamic symbol table defines anything but
# that one symbol (default `main`), or when its code holds a fused
# multiply-add.
function(vevara_check_exports target)
  cmake_parse_arguments(C "" "SYMBOL" "" ${ARGN})
  if(NOT VEVARA_BUILD_TESTS)
    return()
  endif()
  if(NOT C_SYMBOL)
    set(C_SYMBOL main)
  endif()
  add_test(NAME ${target}_exports
    COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${target}> -DNM=${CMAKE_NM} -DSYMBOL=${C_SYMBOL}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake)
  set_tests_properties(${target}_exports PROPERTIES LABELS abi)
  if(CMAKE_OBJDUMP)
    add_test(NAME ${target}_unfused
      COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${target}> -DOBJDUMP=${CMAKE_OBJDUMP}
              -P ${PROJECT_SOURCE_DIR}/cmake/CheckUnfused.cmake)
    set_tests_properties(${target}_unfused PROPERTIES LABELS abi)
  endif()
endfunction()
