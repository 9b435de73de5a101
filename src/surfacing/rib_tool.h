// The tool of a rib or web: the profile turned into what the completion merges into the target,
// either one tool body (a finite rib or web, a closed rib profile) or three sheets (a rib to next
// from an open profile: a top cap through the profile, a bottom cap a rib thickness away and the
// profile swept across the thickness). The tool's faces carry the working attributes that decide
// which material survives (keep: from an edge of the profile as given; mark: from an extension
// edge, a cap; delete: never to survive) and the names the finished faces keep.
#pragma once

#include <map>

#include "base/tw_vectors.h"
#include "taglist/tag_list.h"

struct KrMRibRequest;

// The naming of one request: the profile edge each edge of the working copy stands for (an
// extension edge, through its link, for the profile edge it continues), and the naming owner and
// id. A face swept from an edge is named after that profile edge; caps carry the request's id.
struct KrMRibToolNaming {
  int owner = 0;
  int id = -1;
  int target = 0;
  std::map<int, int> profileEdge;  // working edge -> edge of the request's profile

  [[nodiscard]] int BaseOf(int edge) const;
  [[nodiscard]] bool NameSide(int face, int edge) const;
  [[nodiscard]] bool NameCap(int face, bool top) const;
};

// 1, or 0 with every output deleted (outputs start at 0). The request's profile is left as it was.
[[nodiscard]] int KrMBuildRibOrWebTool(const KrMRibRequest &request, int *topSheet, int *bottomSheet, int *sideSheet,
                                       int *tool);

// The tool of a web or of a rib to a depth: the working profile swept along the extent, turned
// over by the rib's rule and thickened by the thickness (web; half each way when symmetric) or the
// depth (rib). Faces from the profile edges are top caps (kept on a web when the edge is one of
// the profile as given), faces from the far edges bottom caps (a web to next: deleted), faces from
// an open profile's end lines deleted when extended, else named as ends or sides; on a rib every
// face swept from an edge of the profile as given is kept. 1, or 0 (nothing made) for a rib to
// next or a failed step.
[[nodiscard]] int KrMBuildFiniteRibOrWebTool(const KrMRibRequest &request, const KrMRibToolNaming &naming,
                                             int profile, TWVector3 extent, int *tool);
// The sweep across the rib or along the web: the direction made unit, turned round for a rib on
// thickness side 1 and for a web on material side 0; as long as the thickness (rib), the depth (web
// with a depth) or, for a web to next, from the start of the profile's first edge past the far
// side of the target's box by its diagonal. 1, or 0 for a direction of no length or a failed query.
[[nodiscard]] int KrMGetRibExtentVector(const KrMRibRequest &request, int profile, TWVector3 *extent);
// Whether the swept sheet is turned over so that its front faces the material.
[[nodiscard]] bool KrMRibSheetIsReversed(int materialSide, int thicknessSide);
// Thicken offsets of the swept sheet: the distance to the front, split in half both ways for a
// symmetric web.
void KrMGetRibThickenOffsets(int kind, int thicknessSide, double distance, double *front, double *back);
// The two cap sheets of a rib to next: a square in the plane through the start of the profile's
// first edge square to the direction, 1.1 times the reach to the farthest corner of the target
// and profile's box (grown 5 percent); the bottom cap the top one moved by the extent and turned
// over. 1, or 0 (both 0) when the first edge's ends coincide or a kernel call fails.
[[nodiscard]] int KrMBuildRibCapSheets(const KrMRibRequest &request, int profile, TWVector3 extent, int *top,
                                       int *bottom);
