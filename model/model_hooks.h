// What the 3D math and model subsystem (model/) lets the others call beyond
// movra.h: its shutdown. Called by the core's shutdown.
// Stand-in: core/absent/model.cpp (with the matrix helpers of movra.h).
#pragma once

int ShutDownModelSystem(void);
