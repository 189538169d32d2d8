# cmake -DLDD=ldd -DHOST=fxhost -DMODULE=fxhost-analysis.so -P CheckHostLibraries.cmake
# Fails when fxhost loads the plotting libraries (cairo, fontconfig, FFTW and
# what they pull in) at start-up: only the analysis module may. The module
# must show them, or the names looked for have gone stale.
set(plotting "lib(cairo|fontconfig|fftw3|X11|xcb|freetype|png|pixman)[^ \t\n]*")
function(libraries_of file out)
  execute_process(COMMAND ${LDD} ${file} OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${LDD} ${file} failed: ${errors}")
  endif()
  # "name => path": both carry the name.
  string(REGEX MATCHALL "${plotting}" found "${listing}")
  list(REMOVE_DUPLICATES found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

libraries_of(${HOST} host)
if(host)
  message(FATAL_ERROR "${HOST} loads plotting libraries at start-up: ${host}")
endif()
libraries_of(${MODULE} module)
if(NOT module MATCHES "libcairo" OR NOT module MATCHES "libfftw3")
  message(FATAL_ERROR "${MODULE} shows neither cairo nor FFTW (${module}): are the names checked current?")
endif()
message(STATUS "${MODULE} alone loads: ${module}")
