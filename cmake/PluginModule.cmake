# vevara_plugin_link_options(target [EXPORTS version-script])
# Link options for a loadable plug-in module: only the script's symbols
# are exported (by default classic/exports.map: `main`; a Windows DLL takes
# classic/exports.def instead), the C++ runtime is linked in statically and
# kept private, and an unresolved symbol fails the link instead of the
# host's dlopen.
function(vevara_plugin_link_options target)
  cmake_parse_arguments(P "" "EXPORTS" "" ${ARGN})
  if(NOT P_EXPORTS)
    # A module-definition file names `main` without the underscore that
    # 32-bit Windows puts before C names.
    if(WIN32)
      set(P_EXPORTS ${PROJECT_SOURCE_DIR}/classic/exports.def)
    else()
      set(P_EXPORTS ${PROJECT_SOURCE_DIR}/classic/exports.map)
    endif()
  endif()
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(P_EXPORTS MATCHES "\\.def$")
    target_link_options(${target} PRIVATE ${P_EXPORTS})
  else()
    target_link_options(${target} PRIVATE -Wl,--version-script=${P_EXPORTS})
  endif()
  target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
  if(NOT VEVARA_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${P_EXPORTS})
endfunction()

# vevara_check_exports(target [SYMBOL name]): CTests (label `abi`) that
# fail when the built module exports anything but that one symbol
# (default `main`; on Windows also when it imports from more than KERNEL32
# and the C runtime), when its code holds a fused multiply-add, or AVX code
# outside the AVX2 audio path.
function(vevara_check_exports target)
  cmake_parse_arguments(C "" "SYMBOL" "" ${ARGN})
  if(NOT VEVARA_BUILD_TESTS)
    return()
  endif()
  if(NOT C_SYMBOL)
    set(C_SYMBOL main)
  endif()
  add_test(NAME ${target}_exports
    COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${target}> -DNM=${CMAKE_NM} -DOBJDUMP=${CMAKE_OBJDUMP}
            -DSYMBOL=${C_SYMBOL} -P ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake)
  set_tests_properties(${target}_exports PROPERTIES LABELS abi)
  if(CMAKE_OBJDUMP)
    add_test(NAME ${target}_unfused
      COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${target}> -DOBJDUMP=${CMAKE_OBJDUMP}
              -P ${PROJECT_SOURCE_DIR}/cmake/CheckUnfused.cmake)
    set_tests_properties(${target}_unfused PROPERTIES LABELS abi)
    add_test(NAME ${target}_avx_confined
      COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${target}> -DOBJDUMP=${CMAKE_OBJDUMP}
              -P ${PROJECT_SOURCE_DIR}/cmake/CheckAvxConfined.cmake)
    set_tests_properties(${target}_avx_confined PROPERTIES LABELS abi)
  endif()
endfunction()

# vevara_plugin_library(name sources...): a static library linked into
# the plug-in modules: position-independent, its symbols hidden, built
# without exceptions (the audio path never throws).
function(vevara_plugin_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINKER_LANGUAGE CXX)
  target_compile_options(${name} PRIVATE -fno-exceptions)
endfunction()
