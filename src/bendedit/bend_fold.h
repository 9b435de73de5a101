// The fold of an inserted bend: its rigid transform, the rebuild of the bent bend through the
// refold services, the move of the material beyond it and the union of the pieces.
#pragma once

#include "flange/new_bend_attributes.h"
#include "math/tw_math.h"
#include "base/part_outcome.h"
#include "taglist/tag_list.h"
#include "unfold/entity_lineage.h"

// The bend numbers and codes a fold transform is made from.
struct TWSMFoldRequest {
  int wireOneEdge;            // first edge of the first bend-line wire
  TWVector3 normal;           // normal of the layer face under the profile
  TWVector3 direction;        // the host's bend direction
  TWTmat reference;           // transform of the layer-1 face under the profile
  int directionCode;          // 8 reverses the direction
  int positionCode;
  int sideCode;               // 2 keeps the perpendicular, else it is reversed
  double radius, bendAngle, thickness, neutralFactor;
};

// The rigid motion taking the material beyond the second bend line to its bent place, as a kernel
// transform (owned by the caller) and as a record. 0 or 0x80004005.
[[nodiscard]] int ComputeBendFoldTransform(const TWSMFoldRequest &request, int *transform, TWTmat *tmat);
// The shift (2 setback - arc length) along the shift direction, then the rotation by the angle
// about the axis through the point, then for a half turn a further 2 (R + T) across.
[[nodiscard]] int MakeFoldRotation(const TWPoint3 &axisPoint, const TWVector3 &axis, const TWVector3 &shift,
                                   double bendAngle, double arcLength, double setback, double radiusPlusThickness,
                                   int *transform);

// The numbers RebuildInsertedBends works with.
struct TWSMRebuildRequest {
  int profileEdge;
  double thickness;
  int risesAlongNormal;
  int bendMode;
  int pass;
  int featureType;
  unsigned version;
  int body;
  int historyFree;
  OldEntityToNewEntitiesMap *map;  // or null
};
// Bends each new bend (one face per id of the layer-1 list), or unfolds it for bendMode 73, and
// names its two faces; the bend bodies, first and second faces and flat pieces go to the lists.
[[nodiscard]] PartOutcome RebuildInsertedBends(PartOutcome *outcome, const TWSMRebuildRequest &request,
                                               TAG_LIST *layerOneBendFaces, TAG_LIST *bendBodies,
                                               TAG_LIST *firstFaces, TAG_LIST *secondFaces, TAG_LIST *pieces);

struct TWSMMoveRequest {
  int *body;
  TWTmat fold;
  TWTmat reference;
  int bendMode;
  int pass;
  int featureType;
  unsigned version;
  int historyFree;
  TWSMOrigIdMapArray *stripIds;
  TWSMOrigIdMapArray *baseIds;
};
// Moves the pieces holding faces marked 10302 by the fold (or, for bendMode 73, updates their
// transforms only) and unites pieces and bends into *body.
[[nodiscard]] int MoveBaseSideAndUnite(const TWSMMoveRequest &request, TAG_LIST *pieces, TAG_LIST *bendBodies);
[[nodiscard]] int SplitIdsAcrossPieces(TAG_LIST *moved, TAG_LIST *others, int markBends, TWSMOrigIdMapArray *shared);
[[nodiscard]] bool BodiesClash(int a, int b);
// 0 when joined, 0x80070057 when there is nothing coincident to join at.
[[nodiscard]] int JoinAtCoincidentFaces(int body, int bendBody, int piece);
