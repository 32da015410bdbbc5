// The pump's re-entry guard, shared with the shutdown and the fatal exit so
// that a shutdown begun inside the key-string update can still pump.
#pragma once

namespace movra::core {

bool PumpGuardSet();
void ClearPumpGuard();

}  // namespace movra::core
