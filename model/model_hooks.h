// What the 3D math and model subsystem (model/) lets the others call beyond
// movra.h: its shutdown, which deletes every model still loaded. Called by
// the core's shutdown.
#pragma once

int ShutDownModelSystem(void);
