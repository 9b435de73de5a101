// Bend-angle edits on a formed part: the direct edit, which keeps the bend's neutral arc length
// and lets its radius follow (one unfold pass develops the bend straight into its new shape), and
// the pieces the edits share: the stationary face of an edge and the removal of thin side faces
// left beside an edited bend.
#pragma once

#include "base/part_outcome.h"
#include "taglist/tag_list.h"

// Warnings the edits write to the caller's warning slot.
inline constexpr int kTWSMWarningNoFlangeBeyondBend = 71004;
inline constexpr int kTWSMWarningEditClash = 4621;

// The arguments of both bend-angle edits, in the host's order.
struct TWSMBendAngleEditArgs {
  int *body;             // read and written: the pass and reunions replace it
  int stationaryEntity;  // a face or an edge that must not move
  TAG_LIST *bends;       // reduced to unique layer-1 bends
  double thickness;
  double angle;             // the requested bend angle, radians (pi is flat)
  int namingFeatureId;
  int namingFlag;
  int *resultSlot;          // handed to the unbend or the pass
  unsigned computeVersion;  // the direct edit always uses 1
  int *warning;             // receives 71004 or 4621 (may be null)
  int featureType;          // 132 from the exports
};

// The direct edit of the first listed bend. The outcome goes to *outcome (when given) and is
// returned: success (also for a bend already at the angle), the failed step's status, or
// 0x80004005 when the bend's present angle cannot be measured. Nothing is rolled back here: the
// exports own the mark.
[[nodiscard]] PartOutcome TWSMDirectAngleEdit(PartOutcome *outcome, const TWSMBendAngleEditArgs &args);

// The stationary face of an edge: its sheet-metal face, else its face that is not a listed bend
// (brought to layer 1). True with both outputs set to it.
[[nodiscard]] bool TWSMFindStationaryFaceForBendEdit(int edge, const TAG_LIST &bends, int *stationary, int *face);

// The stationary face of an edit: the face for an edge (false when there is none); a bare face
// gets the reference-thickness marker (false when it cannot be placed).
[[nodiscard]] bool TWSMResolveBendEditStationaryFace(int *stationary, const TAG_LIST &bends, int *face);

// The shell of *body that holds face *a becomes *body (its own solid), the other shells *rest;
// *a and *b are brought to the new body's coincident faces. 0 (also, with nothing changed, when
// no shell holds *a) or 0x80004005.
[[nodiscard]] int TWSMSeparateShellOfFace(int *body, int *rest, int *a, int *b);

// Planar side faces beside the bends that lie between exactly two coplanar side faces are
// deleted and their neighbours grown over them. 0, or 0x80004005 when a query fails; a failed
// deletion is only reported on standard output.
[[nodiscard]] int TWSMRemoveSliverFacesBesideBend(int body, const TAG_LIST &bends);
