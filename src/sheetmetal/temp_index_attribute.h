// Temporary sheet-metal index attributes: feature code tags faces, edges and vertices with an
// integer so that it can find them again after booleans and sweeps replaced their tags, and
// removes every tag from the part before it returns.
#pragma once

// Creates an index attribute holding the value (an entity may carry several). 0 when made, also
// 0 (nothing made) when the definition is not available; else the kernel's code.
[[nodiscard]] int TWSMPutTemporarySMIndexAttribute(int entity, int value);
// True when one of the entity's index attributes holds the value.
[[nodiscard]] int TWSMHasTemporarySMIndexAttributeValue(int entity, int value);
// True when one of the entity's temporary sheet-metal markers holds the value (not only the
// first, as KrMSMHasAttributeValue reads it).
[[nodiscard]] int TWSMHasTemporarySMAttributeValue(int entity, int value);
// Deletes the index attributes of every owner in the part; 0, or 0x80004005 when the definition
// is not available or the part's attributes cannot be listed.
[[nodiscard]] int TWSMRemoveAllTemporarySMIndexAttributes(int part);
