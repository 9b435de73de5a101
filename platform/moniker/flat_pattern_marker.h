// The flat-pattern marker of an edge: an integer that names the reference edge of a flat
// pattern (and its neighbours) across the unbend, which replaces faces and edges.
#pragma once

// Gives the entity the marker value, replacing a marker it had. 0, 919 without the definition,
// or the kernel's code.
int TWSMPutFlatPatternAttribute(int entity, int value);
// Non-zero when the entity carries a marker; its value into *value when given.
int TWSMHasFlatPatternAttribute(int entity, int *value);
