// The unbend transform of one bend (the rigid motion that lays its moving side into the plane
// of its stationary side, the developed bend length in between) and its propagation over the
// bends of a part: from a stationary face the walk unfolds each listed bend it reaches and goes
// on from the face beyond it, so that transforms accumulate along every path of bends.
#pragma once

#include "math/tw_math.h"
#include "base/part_outcome.h"
#include "moniker/sm_id.h"
#include "sheetmetal/sm_id_array.h"
#include "taglist/tag_list.h"

// Where a propagation starts and what it carries along.
struct TWSMPropagationArgs {
  int entity;        // the stationary face or edge
  double thickness;  // sheet thickness
  TAG_LIST *bends;   // the bends to unfold; each is removed once unfolded
  int version;       // given to every bend record before its unfold
};

// Dispatches on the first bend: an edge (a sharp bend) or a cylinder face to the cylindrical
// computation, a cone to the conical one, any other surface to the developed-surface frame
// sequence (written to out). Writes the developed angle and the transform that moves the
// moving faces. Status 0; 0x80070057 for an empty bend list; 0x80004005 on failure. The
// outcome goes to *outcome (when given) and is returned.
[[nodiscard]] PartOutcome TWSMComputeUnbendTransform(PartOutcome *outcome, TAG_LIST *stationary, TAG_LIST *moving, TAG_LIST *bends,
                                       const TWTmat *U, double thickness, double nf, int version, double *angle,
                                       TWTmat *out);
// The unbend transform of a cylindrical or sharp bend, from the bend-region geometry carried
// by U and the develop transform. *angle receives the angle between the flanges (a measured
// angle within 5e-5 of 0, but not 0, is taken from the stored bend angle as pi - angle).
[[nodiscard]] PartOutcome TWSMComputeCylindricalUnbendTransform(const TWTmat *U, PartOutcome *outcome, TAG_LIST *stationary,
                                                  TAG_LIST *moving, TAG_LIST *bends, double thickness, double nf,
                                                  double *angle, TWTmat *out);

// Unfolds, through their records, the listed bends reachable from args.entity, recursively.
// Starts from the layer-1 twin of a layer-2 face (or the layer-1 counterpart of an edge); a
// start that cannot be brought to layer 1 ends with status 0 and no change. A bend not in the
// list is not crossed. Status 0 or 0x80004005 (bends unfolded before a failure keep their
// transforms: the caller rolls back).
[[nodiscard]] PartOutcome TWSMPropagateBendTransform(PartOutcome *outcome, int body, TWSMPropagationArgs args);

// Moves a face or edge entity to layer 1 where needed; true on success (other entities stay).
[[nodiscard]] bool TWSMNormaliseStationaryEntity(TWSMPropagationArgs *args);
// The Ids of the bends among the edge's two faces; *twoBends 1 when both are bends. False
// when the edge has not exactly two faces or an id cannot be read.
[[nodiscard]] bool TWSMGetBendIdsAtEdge(int edge, int *twoBends, TWSMIDArray *ids);
// True when a bend of the list has the bend's Id; the list's cursor is kept.
[[nodiscard]] bool TWSMIsBendInList(int bend, TAG_LIST *bends);
// Removes from the list every entity of the body that carries the bend's Id; non-zero on
// success, 0 when the bend has no bend attribute or a query fails.
[[nodiscard]] int TWSMRemoveBendFromList(int bend, TAG_LIST *bends, int body);
// The face attribute (kind 1) of the body carrying the id, 0 when there is none; non-zero when
// the query ran.
[[nodiscard]] int TWSMGetFaceAttributeWithId(TWSMID id, int body, int *attribute);
