// What the 3D math and the models ask of the rest of the library beyond the
// public calls of movra.h: the screen size and the vertex batch.
#pragma once

int ModelScreenResolution(int* width, int* height);
int ModelFlushVertexBatch(void);
