# What `cmake --install` puts where: the layout of the Debian packages.
# Hosts scan fixed folders, not the multiarch library folder that
# GNUInstallDirs picks for /usr:
#   lib/vst/VevaraRivarrtion.so      the classic plug-in (rule beside its target)
#   lib/lv2/VevaraRivarrtion.lv2/    the LV2 bundle (rules beside its target)
#   bin/fxhost
#   lib/fxhost/fxhost-analysis.so    where fxhost looks when it runs from bin/
#   share/man/man1/fxhost.1
#   share/bash-completion/completions/fxhost
if(TARGET fxhost)
  install(TARGETS fxhost RUNTIME DESTINATION bin)
  install(TARGETS fxhost-analysis LIBRARY DESTINATION lib/fxhost)
  configure_file(${PROJECT_SOURCE_DIR}/release/fxhost.1.in ${PROJECT_BINARY_DIR}/fxhost.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/fxhost.1 DESTINATION share/man/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/release/fxhost.bash-completion
          DESTINATION share/bash-completion/completions RENAME fxhost)
endif()

# The release's version is the project's; the changelogs name it too.
if(VEVARA_BUILD_TESTS)
  add_test(NAME release_version COMMAND ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION}
           -DSOURCE=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckReleaseVersion.cmake)
  if(TARGET fxhost)
    add_test(NAME fxhost_manual COMMAND ${CMAKE_COMMAND} -DFXHOST=$<TARGET_FILE:fxhost>
             -DMANUAL=${PROJECT_BINARY_DIR}/fxhost.1 -P ${PROJECT_SOURCE_DIR}/cmake/CheckManual.cmake)
  endif()
endif()
