// The bosses: the two hunters, the turning boss and the chain boss.
#pragma once

#include <cstdint>

// Registers the family's kinds in the kind table.
void register_bosses();
// Shared by every chain head; never reset by a run (only a fresh start clears it).
extern int32_t chain_fire_counter;
