// Chasers: the enemies that steer toward the ship.
#pragma once

// Registers the family's kinds in the kind table.
void register_chasers();
