// Reliefs at the inside corners of a chain of connect edges: where the chain turns round an
// inside corner of a flat face the material would be folded twice, so a thin slot along the
// corner's bisector is cut through the sheet before the flanges are built. Its side faces carry
// the marker 10751, by which the chain walk and the flanges know relief faces and edges.
#pragma once

#include "taglist/tag_list.h"

inline constexpr int kTWSMCornerReliefMarker = 10751;

// The far vertices, walking the chain from the start edge away from the start vertex, where the
// chain turns round an inside corner (the side edge there is concave and no relief marker sits on
// the chain edges). 0, or 0x80004005 when a query fails.
[[nodiscard]] int TWSMCollectConcaveChainVertices(const TAG_LIST &chain, int startEdge, int startVertex, TAG_LIST *out);

struct TWSMCornerReliefRequest {
  int face;  // the flat face round whose inside corner the chain turns
  int vertex;
  int reliefType;  // 44 the narrowest slot, 52 a half-round end, others a square end
  double width;
  double depth;
  double setback;  // below 1e-6 nothing is cut
  double thickness;
  int namingContext;
  int featureType;
  unsigned computeVersion;
};
// Cuts the relief at the vertex. 0, also when the vertex is no inside corner of three edges or the
// setback too small; 0x80004005 on a failure (the tool is deleted then).
[[nodiscard]] int TWSMCutCornerReliefAtVertex(int *body, const TWSMCornerReliefRequest &request);
