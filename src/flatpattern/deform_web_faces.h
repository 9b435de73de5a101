// Deformed webs on a flat: holes formed with the web cut again as true cylinders, and the side
// faces of its cut edges made planar. Edges that need it carry a map-curve attribute (kind 3
// a hole, kind 1 a side face).
#pragma once

// 0, or 0x80004005 when a hole could not be cut (the holes cut before stay).
[[nodiscard]] int TWSMMaintainHoleForFlatPattern(int body, int unused);
// 0, or 0x80004005 when a side face could not be made planar.
[[nodiscard]] int TWSMFlattenDeformWebSideFaces(int body);

struct TWSMCutRoundHoleArgs {
  int featureType;
  unsigned version;
  int edge;
};
// Cuts the hole of a distorted hole edge of a deformed web again as a true cylinder across the
// hole (lines and circles are left alone). 0, also when nothing was done, or 0x80004005; a
// failed cut leaves the web as it was.
[[nodiscard]] int TWSMCutRoundHoleInDeformWeb(TWSMCutRoundHoleArgs args);
// Makes the side face across a cut edge of a deformed web planar, square to the web and along
// the bend's boundary edge. 0 or positive (also when nothing was done), or 0x80004005.
[[nodiscard]] int TWSMMakeDeformWebSideFacePlanar(int edge);
