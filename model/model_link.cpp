// The one door from the models into the graphics core and the device.
#include "model/model_link.h"

#include "graphics/direct3d/direct3d_hooks.h"
#include "movra.h"

int ModelScreenResolution(int* width, int* height) { return GetScreenResolution(width, height); }
int ModelFlushVertexBatch(void) { return FlushVertexBatch(); }
