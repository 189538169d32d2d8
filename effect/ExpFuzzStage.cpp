/*
 * Defaulted constructor: each field keeps its in-class initial value.
 */
#include "ExpFuzzStage.h"

ExpFuzzStage::ExpFuzzStage() = default;
