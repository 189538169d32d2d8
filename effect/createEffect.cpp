/*
 * Creates the effect; nothrow new returns null when memory runs out.
 */
#include "createEffect.h"

#include <new>

#include "VevaraRivarrtion.h"

EffectBase* createEffect(audioMasterCallback hostCallback) { return new (std::nothrow) VevaraRivarrtion(hostCallback); }
