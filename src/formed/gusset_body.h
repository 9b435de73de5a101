// One gusset made on the part: the rib from the section line to the flanges, hollowed into a wall
// of the sheet's thickness that opens on the far side of the sheet, its skins paired across the
// layers and its edges formed and rounded.
#pragma once

#include "base/tw_vectors.h"
#include "formed/gusset.h"
#include "taglist/tag_list.h"

struct KrMSingleGussetRequest {
  int body = 0;
  int owner = 0;
  int featureId = 0;
  int sectionWire = 0;
  // The section plane of a user profile (kind 2); zero for a gusset at a bend.
  TWPoint3 point{0, 0, 0};
  // The bend axis: the rib's thickness runs along it.
  TWDirection3 direction{0, 0, 0};
  KrMGussetParams *params = nullptr;
  int computeValue = 0;
  int featureType = kKrMGussetFeatureType;
  int *errorNumber = nullptr;
  // Kind 2 only: filled from the profile (may be null).
  int *flange1 = nullptr, *flange2 = nullptr;
  TWPoint3 *point1 = nullptr, *point2 = nullptr;
  const TAG_LIST *excluded = nullptr;
};

// 0, a negative status or 0x80004005; *errorNumber says which step failed. The body may hold a
// half-made gusset after a failure: the caller rolls back.
[[nodiscard]] int TWCreateSingleGusset(const KrMSingleGussetRequest &request);

// Rounds the edges with the radius through the round driver and marks the round faces as
// deformed faces of the sheet; the round driver's status.
[[nodiscard]] int KrMRoundGussetEdges(int body, const TAG_LIST &edges, int owner, int featureId, int featureType,
                                      double radius, TAG_LIST *roundFaces);
// The formed radius of the gusset's side-to-top edges: concave edges into *inside, convex into
// *outside, both into *all. 0 or the last round's status; *errorNumber 4976 or 4977 on failure.
[[nodiscard]] int ApplyFormedRadius(int body, int owner, int featureId, int featureType, double thickness,
                                    const TAG_LIST &edges, const KrMGussetParams &params, TAG_LIST *inside,
                                    TAG_LIST *outside, TAG_LIST *all, int *errorNumber);
// Appends each edge of the faces (those still entities) that at most one of the reference faces
// holds: the edges where the faces meet the rest of the part. 0 or the kernel's code.
[[nodiscard]] int GetExternalEdges(const TAG_LIST &referenceFaces, const TAG_LIST &faces, TAG_LIST *edges);
// Grows the cap faces by the faces named with the first of them (its feature's faces) that share
// more than one edge with the caps. 0; 0x80004005 with the list as it was when the naming or the
// edge search fails.
[[nodiscard]] int InferOffsetCapFacesTopologicallyForGusset(TAG_LIST *capFaces);
