// The bead's tools turned into formed sheet metal: a trim body that holds the tools to the sheet
// face, the punched ends cut out, the tools' volume cut from the part, the tools hollowed to the
// sheet thickness with their sheet side open and their walls paired across the layers, trimmed
// again and named, and the die and punch edges rounded.
#pragma once

#include <vector>

#include "base/tw_vectors.h"
#include "taglist/tag_list.h"

// A boolean of the bead's options (version 14, merge imprinted, no fence, faces checked, 1e-5):
// the target with the tools, which it consumes; results (optional) the bodies it leaves. 0, or
// 0x80004005 for a kernel error or a failed result (nothing changed).
[[nodiscard]] int KrMBeadBoolean(int target, const std::vector<int> &tools, int function, bool allowDisjoint,
                                 std::vector<int> *results);
// A slab over the face's outer loop, reaching (2t + h) either side along D: whatever of a tool
// lies outside it lies beyond the sheet face. Its side faces are tied to the part faces across
// the loop's edges. 0 or 0x80004005.
[[nodiscard]] int KrMCreateBeadTrimBody(int face, double thickness, double height, int featureId, int part,
                                        int featureTag, int *trim, TWVector3 direction);
// Cuts the punch bodies out of the part in one subtraction (they are consumed). 0, or 0x80004005
// when the subtraction fails.
[[nodiscard]] int KrMSubtractBeadPunches(int part, TAG_LIST *punches);
// Subtracts copies of the bead bodies, each first trimmed by the trim body where it crosses it,
// from the part; the part must stay one body. 0, 0x80004005 or 0x8007000E.
[[nodiscard]] int KrMCutBeadToolsFromPart(int part, int trim, const TAG_LIST &beads);
// Hollows each bead body to the thickness with its sheet side and caps open, marks the offset
// faces by their source's role and pairs the wall faces across the layers (the source faces on
// the side layer). 0, 914 for a failed attribute, or the thin wall's code.
[[nodiscard]] int KrMCreateThinBead(const TAG_LIST &beads, double thickness, int sideLayer, int featureId,
                                    int featureTag);
// Each bead body cut down to the trim body; the pieces replace the bodies in the list. 0 or
// 0x80004005.
[[nodiscard]] int KrMTrimThinBeads(int trim, TAG_LIST *beads);
// Names the sheet-side faces of the bead bodies. 0 or 0x80004005.
[[nodiscard]] int KrMNameBeadSideFaces(const TAG_LIST &beads);

// One round of the bead: its radius between the faces of two marker sets.
struct KrMBeadRoundSet {
  double radius;
  std::vector<int> markersA, markersB;
};
struct KrMBeadRoundsArgs {
  int roundsCode = 0;
  int sectionType = 0;
  int part = 0;
  bool sameSide = true;  // formed along the normal of the face holding the paths
  double punchRadius = 0.0;
  double dieRadius = 0.0;
  double thickness = 0.0;
  int featureId = 0;
  int featureTag = 0;
  unsigned computeVersion = 0;
};
// The rounds in the order they are made: one call per set from compute version 2 (the punch,
// die, die + t, punch + t of a U bead), one call for all below it (punch + t, punch, die,
// die + t); radii below 1e-8 make no set, rounds code 102 none.
[[nodiscard]] std::vector<KrMBeadRoundSet> KrMBeadRoundSets(const KrMBeadRoundsArgs &args);
// Rounds the part's die and punch edges and attributes the round faces. 0 or a failure.
[[nodiscard]] int KrMApplyBeadRounds(const KrMBeadRoundsArgs &args);
