# cmake -DMODULE=path -DNM=nm [-DSYMBOL=name] -P CheckExports.cmake
# Lists the module's defined dynamic symbols and fails unless SYMBOL
# (default `main`) is the only one.
if(NOT SYMBOL)
  set(SYMBOL main)
endif()
if(NOT EXISTS "${MODULE}")
  message(FATAL_ERROR "module not found: ${MODULE}")
endif()
execute_process(COMMAND ${NM} -D --defined-only "${MODULE}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}: ${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(names "")
foreach(line IN LISTS lines)
  # "address type name"; the name is the last field.
  if(line MATCHES "([^ \t]+)$")
    list(APPEND names "${CMAKE_MATCH_1}")
  endif()
endforeach()
set(extra ${names})
list(REMOVE_ITEM extra ${SYMBOL})
list(FIND names ${SYMBOL} has_symbol)
if(has_symbol EQUAL -1 OR extra)
  message(FATAL_ERROR "${MODULE} must export only ${SYMBOL}; exports: ${names}")
endif()
message(STATUS "${MODULE} exports: ${names}")
