# cmake -DMODULE=path -DOBJDUMP=objdump -P CheckAvxConfined.cmake
# Fails when AVX (VEX-encoded) code appears outside the AVX2 audio path
# (functions with Avx2 in their name): anywhere else it would run on
# processors without AVX, which the run-time choice keeps off that path.
include(${CMAKE_CURRENT_LIST_DIR}/ModuleListing.cmake)
string(REGEX MATCHALL "\tv[a-z0-9]+[\t ][^\n]*%[xy]mm[^\n]*" vex "${listing}")
if(vex)
  list(LENGTH vex count)
  list(GET vex 0 first)
  message(FATAL_ERROR "${MODULE}: ${count} AVX instructions outside the AVX2 path, the first:${first}")
endif()
message(STATUS "${MODULE}: AVX only on the AVX2 path")
