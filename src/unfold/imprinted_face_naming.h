// Stable names for the side faces that a fallback bend-line imprint split without names: the
// faces are grouped by the mold edge they touch, put on the Face1 or the Face2 side of their
// bend, ordered along the mold edge and numbered 1000, 1001, ... (Face1 side) and 2000, 2001,
// ... (Face2 side), the counts running on across the bends of one call.
#pragma once

#include <vector>

#include "moniker/sm_id.h"
#include "sheetmetal/sm_id_array.h"
#include "taglist/tag_list.h"

inline constexpr int kTWSMFace1SideNameBase = 1000;
inline constexpr int kTWSMFace2SideNameBase = 2000;

// The imprinted faces at one mold edge, each with its vertex on that edge.
struct TWSMImprintedFaceGroup {
  int moldEdge = 0;
  TAG_LIST faces;
  TAG_LIST vertices;
  TWSMID bendId{};
  TWSMID neighbourId{};
};

// Names every face of the body without naming data through the moniker services. Non-zero on
// success; 0 when a face touches no mold edge of the pass's bends or a name cannot be given
// (names given before stay).
[[nodiscard]] int TWSMNameImprintedBendFaces(int body, TWSMIDArray *bendIds, int namingOwner, int namingFeatureId);

// The mold edge at a vertex of the face whose bend face is outer (else inner), that vertex, the
// bend's layer-1 id and the layer-1 id of the face across the mold edge. Non-zero when found.
[[nodiscard]] int TWSMFindImprintedFaceBendEdge(int face, int *moldEdge, int *vertex, TWSMID *bendId,
                                                TWSMID *neighbourId);

// The groups' faces ordered along the first group's mold edge, in the direction the edge runs on
// its bend face. Non-zero on success.
[[nodiscard]] int TWSMOrderFacesAlongMoldEdge(const std::vector<TWSMImprintedFaceGroup> &groups, TAG_LIST *out);

// The unit direction in which the mold edge runs on its first bend face. Non-zero on success.
[[nodiscard]] int TWSMGetMoldEdgeDirectionOnBend(int moldEdge, double direction[3]);
