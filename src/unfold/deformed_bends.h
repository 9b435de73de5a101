// Bringing deformed regions (deform bends and their webs) into the folded or developed state:
// grouping their faces, building the neutral-layer sheet of a group, rebuilding it face by face
// on the new surface, and the walker that carries the faces that follow a rebuilt face (or
// develops a deformed bend onto the flat), and the two steps the unfold, the rebend and the bend
// made from a tab call: developing the deformed bends of a pass and updating them after it.
#pragma once

#include "moniker/sm_id.h"
#include "taglist/tag_list.h"

struct TWSMIDArray;

// Develops the deformed bends of the pass into bodies; 0 or a negative status.
// One deformed bend, given by its id, developed onto the flat edge of the unfolded bodies beside
// its anchor bend and thickened; the piece is appended to out. 0 also when no face has the id;
// 0x80004005 on failure.
[[nodiscard]] int TWSMDevelopDeformedBend(int body, double thickness, TAG_LIST *bends, TAG_LIST *bendBodies,
                                          const TWSMID &id, int thickenArgA, int featureType, int useSlicer,
                                          unsigned computeVersion, int thickenArgB, TAG_LIST *out);
[[nodiscard]] int TWSMDevelopDeformedBends(int body, double thickness, TAG_LIST *bends, TAG_LIST *bendBodies,
                                           TWSMIDArray *ids, int namingFeatureId, int featureType, int allInOne,
                                           unsigned computeVersion, int namingOwner, TAG_LIST *out);
// Sets the unfolded state of deformed bend groups and rebuilds their regions; 0 or negative.
[[nodiscard]] int TWSMUpdateDeformedBends(int *body, int unfolded, double thickness, TAG_LIST *faces,
                                          int namingFeatureId, int namingOwner, int featureType,
                                          unsigned computeVersion);

// The group's deform-bend faces, its chain (the group, then the groups its Face2Id links reach,
// each group once), the anchor face its first face hangs on and that face. 0, or 0x80004005 on a
// failed read; the anchor outputs stay as given when no group face touches the anchor's id.
[[nodiscard]] int TWSMCollectDeformedBendGroup(int body, TWSMID groupId, TAG_LIST *chainFaces, TAG_LIST *groupFaces,
                                               int *anchorFace, int *anchoredGroupFace);

// The chain of a group found from any of its faces: back through Face1Id to the chain's first
// deformed face (stopping before the sheet-metal face or bend it hangs on), forward through
// Face2Id to the first given face (*firstGroupFace), the face of its Face1Id next to it
// (*anchorFace); the chain as the group collection walks it from that face's group, and every face
// sharing an id with a given face of the chain. 0; 0x80070057 for no faces; 0x80004005 when the
// first given face is not deformed, a link names neither a deformed nor a sheet-metal face, no
// given face lies on the chain or a read fails.
[[nodiscard]] int TWSMCollectDeformedBendChainFromFaces(TAG_LIST *faces, TAG_LIST *chain, TAG_LIST *sameIdFaces,
                                                        int *anchorFace, int *firstGroupFace);
// The end curves of a rebuilt bend: the iso curve of the old face's surface along its end edge
// (where the next deformed face starts), and, on the first new body touching the old face, the
// surface of the face whose edge carries that edge's index and the iso curve along that edge (a
// copy of the edge's curve on a plane). The caller owns the two curves. 0 or 0x80004005.
[[nodiscard]] int TWSMGetDeformedBendEndCurves(int oldFace, TAG_LIST *newBodies, int *oldEndCurve, int *newSurface,
                                               int *newEndCurve);

// The neutral-layer sheet of the faces: copies of them offset by the offset, with the first bend
// face on the anchor, its start edge (on the anchor) and end edge (on the next deformed face) on
// the sheet, and the anchor's surface offset alike. 0 or 0x80004005.
[[nodiscard]] int TWSMMakeNeutralSheetOfDeformedFaces(int anchor, TAG_LIST *faces, double offset, int *sheet,
                                                      int *firstBendFace, int *startEdge, int *endEdge,
                                                      int *anchorSurface);

// The neutral-layer sheet of a segment: the first deform bend on the anchor that shares an edge
// with it gives the offset (into the material to its neutral layer), the first bend face and
// the start edge. 0 or 0x80004005.
[[nodiscard]] int TWSMOffsetDeformedBendToNeutralLayer(int anchor, TAG_LIST *faces, double thickness, int *sheet,
                                                       int *firstBendFace, int *startEdge, int *endEdge,
                                                       int *anchorSurface);
// One segment of a group: its bends rebuilt in turn on the neutral layer, the faces following each
// bend carried along; the segment's region body. The status.
[[nodiscard]] int TWSMRebuildDeformedBendGroupBody(int anchor, int developed, double thickness,
                                                   TAG_LIST *segmentGroupFaces, TAG_LIST *segmentChain,
                                                   int featureType, unsigned computeVersion, int *regionBody);
// The region body of the group in the wanted state (one body of its segments); the status.
[[nodiscard]] int TWSMRebuildDeformedBendGroup(int anchor, int developed, double thickness, TAG_LIST *groupFaces,
                                               TAG_LIST *chainFaces, int featureType, unsigned computeVersion,
                                               int *regionBody);

struct TWSMFaceChainWalk {
  int mode;  // 1 develop onto the target, 0 move
  double scale;
  int anchorFace;  // F0: where the faces attach on the target side
  int anchorSurface;  // S0
  int oldCurve;  // Cold
  int newCurve;  // Cnew
  int referenceEdge;
  int featureType;
  unsigned computeVersion;
  TAG_LIST *out;
};
// One sheet per face of the group carried from Cold onto Cnew, then the groups that follow;
// the status.
[[nodiscard]] int TWSMDevelopDeformedFaceChain(TAG_LIST *faces, TWSMFaceChainWalk walk);

// Which side of the curve the face lies on (1 when the way into the face runs against the
// curve's tangent times the surface normal). 1 when answered, 0 when not.
[[nodiscard]] int TWSMGetFaceSideOfCurve(int face, int surface, int curve, int *side);
// Whether both faces lie the same way round on their surfaces (outward normal against surface
// normal at the middle of each face's first edge). 1 when answered, 0 when not.
[[nodiscard]] int TWSMDoFaceSensesAgree(int faceA, int faceB, int surfaceA, int surfaceB, int *agree);
// Whether the edge's midpoint lies forward along curve A from where A meets curve B. 1 when
// answered, 0 when the curves do not meet or the edge cannot be read.
[[nodiscard]] int TWSMIsEdgeAheadOnCurve(int edge, int curveA, int curveB, int *ahead);
// After a group was developed: the developed copy of its end edge (the edge indexed as *edge is,
// in the last face of one of the group's sheets) gives the walk's next scale, new length over old
// (when the old exceeds the linear tolerance); a straight copy replaces *edge. 0 or 0x80004005.
[[nodiscard]] int TWSMUpdateDevelopScaleFromEndEdge(int *edge, const TAG_LIST &sheets, TWSMFaceChainWalk *walk);
