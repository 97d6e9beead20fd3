// Drifters: the tumbling square and the rocks.
#pragma once

// Registers the family's kinds in the kind table.
void register_drifters();
