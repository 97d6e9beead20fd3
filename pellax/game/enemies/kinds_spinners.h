// The kinds that turn in place rather than steer: the turrets, the pulsing spinners and the
// mines.
#pragma once

#include <cstdint>

// Registers the family's kinds in the kind table.
void register_spinners();
