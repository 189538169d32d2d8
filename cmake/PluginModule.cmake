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

# vevara_check_exports(target): CTests (label `abi`) that fail when the
# built module's dynamic symbol table defines anything but `main`, or when
# its code holds a fused multiply-add.
function(vevara_check_exports target)
  if(NOT VEVARA_BUILD_TESTS)
    return()
  endif()
  add_test(NAME ${target}_exports
    COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${target}> -DNM=${CMAKE_NM}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake)
  set_tests_properties(${target}_exports PROPERTIES LABELS abi)
  if(CMAKE_OBJDUMP)
    add_test(NAME ${target}_unfused
      COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${target}> -DOBJDUMP=${CMAKE_OBJDUMP}
              -P ${PROJECT_SOURCE_DIR}/cmake/CheckUnfused.cmake)
    set_tests_properties(${target}_unfused PROPERTIES LABELS abi)
  endif()
endfunction()
