// The map-curve attribute: a small kind number on an edge or curve by which unfold, refold and
// close corner recognise the curves they added (corner-plug edges, curves made from curve
// types) when they carry geometry between the folded and the flat state. Its one integer field
// holds {100, kind}; an entity may carry several, and the reads use the first.
#pragma once

// Statuses of the map-curve reads.
inline constexpr int kTWSMMapCurveWrongVersion = 923;
inline constexpr int kTWSMNoMapCurve = 99;

// True, with the first map-curve attribute in *attribute (when given), when the entity has one;
// false when it has none, the definition is missing or the query fails.
[[nodiscard]] bool TWSMGetMapCurveAttribute(int entity, int *attribute);
// Places a new attribute {100, kind}; 0, 919 without definition, else the kernel's code.
[[nodiscard]] int TWSMPutMapCurveAttribute(int entity, int kind);
// The kind held by the attribute; 0, 923 when its version is not 100, else the kernel's code.
[[nodiscard]] int TWSMAskMapCurveAttributeKind(int attribute, int *kind);
// The kind of the entity's first map-curve attribute; 99 when there is none (or no definition).
[[nodiscard]] int TWSMGetMapCurveKind(int entity, int *kind);
// Kind 1 for curve type 1 with sub-type 2, kind 3 for curve type 3; nothing (0) for others.
[[nodiscard]] int TWSMPutMapCurveAttributeForCurveType(int entity, int curveType, int subType);
