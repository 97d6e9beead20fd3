// The hexagon that splits, its pieces, and the shooters.
#pragma once

// Registers the family's kinds in the kind table.
void register_splitters();
