// Blocks and the bonus shapes: kinds that never steer.
#pragma once

// Registers the family's kinds in the kind table.
void register_blocks();
