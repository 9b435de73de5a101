// Side faces of a part (across the thickness) that meet in one plane: one face of the part
// split in two, which a feature or a join gives back as one.
#pragma once

#include <vector>

// A side face: no layer or bend face, no deformed bend or web, no closed corner's face.
[[nodiscard]] bool TWSMIsPlainSideFace(int face);
// Whether the edge lies between two distinct plain side faces in one plane (parallel normals,
// each origin on the other's plane, to the linear tolerance); their tags in *a and *b when asked.
[[nodiscard]] bool TWSMSideFacesInOnePlaneAt(int edge, int *a = nullptr, int *b = nullptr);
// Merges the side faces across the given edges (each between two side faces in one plane), and
// nowhere else; edges carrying the no-merge mark stay. 0, or 0x80004005 when the merge fails.
[[nodiscard]] int TWSMMergeSideFacesAt(const std::vector<int> &edges);
