// The connector id: the sheet-metal id of the bend that a construction geometry of the part (a
// plane, cylinder, line or point anchoring history-free relations) belongs to.
#pragma once

// Puts the id on the geometry (replacing one it had). 0, or a non-zero kernel failure.
[[nodiscard]] int TWSMPlaceConnectorIdAttribute(int geometry, int word0, int word1);
// True when the entity carries a connector id; its two words go to id when given.
[[nodiscard]] bool TWSMHasConnectorIdAttribute(int entity, int id[2]);
