// A new inner radius for bends while the flat pattern keeps its size: each bend is unbent, its
// flat zone re-cut to the neutral arc length of the new radius (the flange beyond gives or takes
// the difference), its radii and the transforms beyond it rewritten, and the bend rebent. The
// bend angle stays.
#pragma once

#include "math/tw_math.h"
#include "base/part_outcome.h"
#include "moniker/sm_id.h"
#include "sheetmetal/sm_id_array.h"
#include "taglist/tag_list.h"

struct TWSMFixedLengthResizeArgs {
  int *body;  // read and written: the unbend and the rebend replace it, and the caller names the result
  int namingOwner;
  int namingFlag;
  int namingFeatureId;
  int featureType;       // 135 from the export
  int stationaryEntity;  // a face or an edge that must not move
  TAG_LIST *bends;       // reduced to unique layer-1 bends
  double radius;         // the requested inner radius
  int *noFarFace;        // set to 0, then 1 when a bend is left with no face beyond it (may be null)
};

// The outcome goes to *outcome (when given) and is returned: success, or the failed step's
// status. Bends done before a failure stay done (the export owns the mark).
[[nodiscard]] PartOutcome TWSMResizeBendRadiusFixedUnfoldedLength(PartOutcome *outcome,
                                                                  const TWSMFixedLengthResizeArgs &args);

// The layer-1 counterpart of a stationary face or edge. 0 or positive, or a negative status.
[[nodiscard]] int TWSMGetLayerOneStationaryEntity(int entity, int *out);
// The reference face of the bend on the stationary side and their common (mold) edge; a stationary
// edge of the bend makes its bend face the one edited. 0 or a negative status.
[[nodiscard]] int TWSMFindBendReferenceFaceAndEdge(int *reference, int stationary, int *bend, int *edge);

// The bend faces get the new inner radius (x, or x + T on the outer layer), the other layer the
// other one. Non-zero when every face had a bend attribute.
struct TWSMResizedRadii {
  double inner;
  double thickness;
  int props;  // of the bend faces: bit 4 makes them the outer ones
};
[[nodiscard]] int TWSMSetResizedBendRadii(TWSMResizedRadii radii, const TAG_LIST &otherFaces, const TAG_LIST &bendFaces);

// Planar side faces beside the faces that meet a coplanar side face along exactly one edge are
// joined with it. 0 or 0x80004005.
[[nodiscard]] int TWSMMergeCoplanarSideFaces(const TAG_LIST &faces);

// The reference face and mold edge of the bend found again by its id after an unbend or rebend;
// bare (non-zero) takes the first Face1-side face and their common edge, which also becomes the
// stationary entity. 0 or a negative status.
[[nodiscard]] int TWSMRefreshBendReferenceFaceAndEdge(int body, int *stationary, int bare, TWSMID bendId, int *edge,
                                                      int *reference);
// Appends, depth first, the ids of the sheet faces and bends joined to the id's faces without
// crossing back through the excluded id. 0 or a negative status.
[[nodiscard]] int TWSMCollectSMIDsBeyond(int body, TWSMID id, TWSMID excluded, TWSMIDArray *ids);
// Every face and bend attribute from the bend on, away from the reference face, takes
// Tmat := Tref . RM . inverse(Tfar) . Tmat. 0 or a negative status.
[[nodiscard]] int TWSMRetransformFarSide(int reference, int body, TWSMID bendId, const TWTmat *far, const TWTmat *refold,
                                         const TWTmat *referenceTmat);
