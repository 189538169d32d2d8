# cmake -DVERSION=x.y.z -DSOURCE=<tree> -P CheckReleaseVersion.cmake
# The newest entries of debian/changelog and CHANGELOG.md must name the
# project's version, and a release's minor version must be even: LV2 hosts
# take an odd one for a development build.
file(STRINGS ${SOURCE}/debian/changelog debian LIMIT_COUNT 1)
if(NOT debian MATCHES "^[a-z0-9.+-]+ \\(([^)]+)\\) ([^;]+);")
  message(FATAL_ERROR "debian/changelog: no entry on its first line: ${debian}")
endif()
set(debian_version ${CMAKE_MATCH_1})
set(distribution ${CMAKE_MATCH_2})

file(STRINGS ${SOURCE}/CHANGELOG.md headings REGEX "^## ")
list(GET headings 0 newest)
if(NOT newest MATCHES "^## ([0-9.]+)")
  message(FATAL_ERROR "CHANGELOG.md: the first '## ' heading names no version: ${newest}")
endif()
set(changelog_version ${CMAKE_MATCH_1})

if(NOT debian_version STREQUAL VERSION OR NOT changelog_version STREQUAL VERSION)
  message(FATAL_ERROR "project version ${VERSION}, debian/changelog ${debian_version}, "
                      "CHANGELOG.md ${changelog_version}: they must agree")
endif()
string(REGEX REPLACE "^[0-9]+\\.([0-9]+).*" "\\1" minor ${VERSION})
math(EXPR odd "${minor} % 2")
if(odd AND NOT distribution STREQUAL "UNRELEASED")
  message(FATAL_ERROR "version ${VERSION} is released in debian/changelog (${distribution}) "
                      "but its minor version is odd, a development version for LV2 hosts")
endif()
