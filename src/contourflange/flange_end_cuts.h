// Cuts at the end of a flange's connect edge, where a neighbouring flange of a chain meets it: a
// thin wedge or a notch of the base material removed so that the new bend does not run into the
// neighbouring material. Each cut is a sheet bounded by lines and pieces of the part's edges,
// thickened through the sheet and subtracted from the part.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

struct TWSMCornerCutRequest {
  int partBody;
  int edge;     // the connect edge E
  int *vertex;  // in/out: its vertex at the flange end
  const TAG_LIST *connectEdges;  // the chain's connect edges, or null
  int featureType;
  unsigned computeVersion;
  int context;  // naming id of the cut's faces
  int profile;  // moved onto the new end, or 0
  double thickness;
  double radius;
  double bendAngle;
  int inner;  // the setback is taken on the inner radius
  TWPoint3 end;  // Q: the flange's end on the edge
  int *done;     // out: 1 when the wedge was cut
  TWPoint3 *out; // out: the corner point the flange now ends at
};
// The wedge at the flange end: nothing when the end already lies where the bend's setback puts
// it; without a chain only the profile moves. 0, or 0x80004005.
[[nodiscard]] int TWSMCutCornerAtFlangeEnd(const TWSMCornerCutRequest &request);
// The per-edge builder's name for it: the end of the run at a vertex of a straight edge.
[[nodiscard]] inline int TWSMAdjustFlangeEndAtVertex(const TWSMCornerCutRequest &request) {
  return TWSMCutCornerAtFlangeEnd(request);
}
// The notch at the flange end on a curved edge, as deep as d into the part from the vertex
// nearest the reference body. 0, or 0x80004005.
[[nodiscard]] int TWSMCutNotchAtFlangeEnd(int partBody, int referenceBody, int edge, int *vertex, int featureType,
                                          unsigned computeVersion, int context, double depth, double thickness,
                                          TWPoint3 *end);
// The per-edge builder's name for it: the end of the run at a vertex of a curved edge.
[[nodiscard]] inline int TWSMTrimCurvedFlangeEnd(int partBody, int referenceBody, int edge, int *vertex,
                                                 int featureType, unsigned computeVersion, int context, double depth,
                                                 double thickness, TWPoint3 *end) {
  return TWSMCutNotchAtFlangeEnd(partBody, referenceBody, edge, vertex, featureType, computeVersion, context, depth,
                                 thickness, end);
}
