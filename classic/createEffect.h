// Implemented once per plug-in: builds the effect that `main` hands to the
// host. Returns null when memory runs out; never throws.
#pragma once

#include "AEffect.h"

class EffectBase;

EffectBase* createEffect(audioMasterCallback hostCallback);
