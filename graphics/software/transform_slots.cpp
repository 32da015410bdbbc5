// The software half's three-dimensional state slots (47 to 54): it keeps no
// such state, so each setter does nothing.
#include "graphics/draw_backend.h"

int G_DDraw_SetWorldMatrix(const Matrix4*) { return 0; }
int G_DDraw_SetViewMatrix(const Matrix4*) { return 0; }
int G_DDraw_SetProjectionMatrix(const Matrix4*) { return 0; }
int G_DDraw_SetLight(int, const LightParams*) { return 0; }
int G_DDraw_EnableLight(int, int) { return 0; }
int G_DDraw_SetMaterial(const MaterialParams*) { return 0; }
int G_DDraw_SetCullMode(int) { return 0; }
int G_DDraw_SetAmbientColor(int) { return 0; }
