// Deformed webs on a flat: holes formed with the web cut again as true cylinders, and the side
// faces of its cut edges made planar. Edges that need it carry a map-curve attribute (kind 3
// a hole, kind 1 a side face).
#pragma once

// 0, or 0x80004005 when a hole could not be cut (the holes cut before stay).
[[nodiscard]] int TWSMMaintainHoleForFlatPattern(int body, int unused);
// 0, or 0x80004005 when a side face could not be made planar.
[[nodiscard]] int TWSMFlattenDeformWebSideFaces(int body);
