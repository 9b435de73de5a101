// Planar section sheets of the formed features from outlines of lines and bulge arcs, whose edges
// are marked by the outline segment they lie on, and whose corners may be rounded: the bead's
// cross section, the louver's sections.
#pragma once

#include <vector>

#include "base/tw_vectors.h"

// A closed outline in a plane: the last point is the first; a bulge (0 for a line) and a marker
// (0 for none) per segment, that of points[i] to points[i + 1].
struct KrMMarkedOutline {
  TWVector3 normal;  // of the plane, unit; bulges turn about it
  std::vector<TWPoint3> points;
  std::vector<double> bulges;
  std::vector<int> markers;
};
// A corner of the outline to round: the index of its point and the radius, and the marker of
// the arc that replaces it.
struct KrMOutlineRound {
  int index;
  double radius;
  int marker;
};

// Whether the point lies on the outline's segment i (a line piece, or the arc of its bulge).
[[nodiscard]] bool KrMIsOnOutlineSegment(const KrMMarkedOutline &outline, size_t i, TWPoint3 p);
// Each edge of the body takes the marker of the outline segment its mid point lies on (mid
// points, not end points: an arc and a line may share both ends); an edge whose two ends lie in
// the plane through skipPlanePoint with normal skipPlaneNormal (a half's cut) takes none when the
// normal is given. 0 or 0x80004005.
[[nodiscard]] int KrMMarkEdgesOnOutline(int body, const KrMMarkedOutline &outline, const TWVector3 *skipPlaneNormal,
                                        TWPoint3 skipPlanePoint);
// The one-face sheet of the outline, its face normal along the outline's normal, its edges
// marked; the corners given are rounded first (on the open wire of the outline, whose closing
// segment must be a straight one that meets no rounded corner). 0, 0x80004005, or the kernel's
// code of a round that does not fit; *sheet is 0 on failure. tangents (optional) receives, per
// round, the arc's two ends.
[[nodiscard]] int KrMMakeOutlineSheet(const KrMMarkedOutline &outline, const std::vector<KrMOutlineRound> &rounds,
                                      int *sheet, std::vector<std::pair<TWPoint3, TWPoint3>> *tangents);
