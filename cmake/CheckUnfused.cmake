# cmake -DMODULE=path -DOBJDUMP=objdump -P CheckUnfused.cmake
# Fails when the module's code holds a fused multiply-add: the arithmetic
# rounds after every multiplication, and compilers that contract by default
# (clang on arm64) would drop that rounding unless told not to.
# The AVX2 audio path, left out of the listing, fuses on purpose, where the
# product is exact or an approximation's error bound holds either way.
include(${CMAKE_CURRENT_LIST_DIR}/ModuleListing.cmake)
# arm64 scalar and vector forms, x86 FMA3/FMA4.
string(REGEX MATCHALL "[\t ](fn?m(add|sub)|fml[as]|vfn?m(add|sub)[a-z0-9]*)[\t ][^\n]*" fused "${listing}")
if(fused)
  list(LENGTH fused count)
  list(GET fused 0 first)
  message(FATAL_ERROR "${MODULE}: ${count} fused multiply-add instructions, the first:${first}")
endif()
message(STATUS "${MODULE}: no fused multiply-add")
