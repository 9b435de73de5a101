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

// The neutral-layer sheet of the faces: copies of them offset by the offset, with the first bend
// face on the anchor, its start edge (on the anchor) and end edge (on the next deformed face) on
// the sheet, and the anchor's surface offset alike. 0 or 0x80004005.
[[nodiscard]] int TWSMMakeNeutralSheetOfDeformedFaces(int anchor, TAG_LIST *faces, double offset, int *sheet,
                                                      int *firstBendFace, int *startEdge, int *endEdge,
                                                      int *anchorSurface);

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
