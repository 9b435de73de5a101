// The bends the conversion to sheet metal makes from the sharp edges recognition marked: reliefs
// at the edge ends, at concave corners between bends and beside existing cylindrical bends, the
// corner patches where a ripped corner meets a bend, the inner and outer blends fixed into bend
// faces with their attributes, and the corner closing and patch blocks at the new bends.
#pragma once

#include "base/common.h"
#include "taglist/tag_list.h"

struct KrMConvertParams;

// What every pass of the bend making reads.
struct KrMConvertBendArgs {
  int owner = 0;
  int featureId = 0;
  int body = 0;
  int reliefType = 0;
  double reliefWidth = 0;
  double reliefDepth = 0;
  double thickness = 0;
  double radius = 0;
  double neutralFactor = 0;
  int featureType = 0;
  unsigned computeVersion = 0;
  int *warningCode = nullptr;
};

// Relief kinds the conversion cuts: a slit at the smallest width, rectangular, round-ended, and
// rectangular with rip-relief marks.
inline constexpr int kKrMReliefSlit = kTWSMOptionNone;
inline constexpr int kKrMReliefRectangular = 51;
inline constexpr int kKrMReliefRound = 52;
inline constexpr int kKrMReliefRip = 53;
// The smallest relief width and the width of a slit.
inline constexpr double kKrMMinReliefWidth = 2e-5;

// Step 8 of the conversion: the reliefs, patches and blends in their order. 0 or a negative code.
[[nodiscard]] int KrMBuildConvertedBends(const KrMConvertParams *params);

// ---- reliefs ----
// The sharp-edge pass: corner patches and offsets at both ends of every inner sharp bend edge and
// the corner reliefs between bend edges of one flange. 0 or the first failure.
[[nodiscard]] int KrMCutConvertedSharpEdgeReliefs(const KrMConvertBendArgs &args);
// The edge-end reliefs of one bend group: the inner edges' ends where the material goes on beyond
// them; *outer is rebuilt from the faces opposite the flanges. 0 or 0x80004005.
[[nodiscard]] int KrMCutConvertedEdgeEndReliefs(const KrMConvertBendArgs &args, TAG_LIST *outer, const TAG_LIST &inner);
// The relief at vertex V of the inner bend edge E. 0 or 0x80004005.
[[nodiscard]] int KrMCutConvertedEdgeEndRelief(const KrMConvertBendArgs &args, int edge, int vertex);
// Kinds of the corner between two bend edges of one face: 1 something between them already
// treats it, 2 nothing to do, 3 a corner relief, 4 and 5 only one edge near the other.
enum KrMBendCornerKind : int {
  KrM_BEND_CORNER_TREATED = 1,
  KrM_BEND_CORNER_NONE = 2,
  KrM_BEND_CORNER_RELIEF = 3,
  KrM_BEND_CORNER_FIRST_FAR = 4,
  KrM_BEND_CORNER_SECOND_FAR = 5
};
// The corner kind of bend edges E and E2 on face F for radius R, and their near vertices.
[[nodiscard]] int KrMClassifyConvertedBendCorner(int face, int edge, int edge2, double radius, int *nearVertex,
                                                 int *nearVertex2);
// The corner relief at F between bend edges E and E2 near their vertices A and B. 0 or 0x80004005.
[[nodiscard]] int KrMCutConvertedCornerRelief(const KrMConvertBendArgs &args, int face, int edge, int edge2,
                                              int vertexA, int vertexB);
// The cylinder pass: reliefs where a planar face that is no sheet face meets an outer cylindrical
// bend, or the clean-up of the bend's opposite face when none meets it. 0 or the first failure.
[[nodiscard]] int KrMCutConvertedCylinderReliefs(const KrMConvertBendArgs &args);

// ---- corner patches ----
// The patch at vertex V of bend edge E on flange F where a ripped corner's short edges fall inside
// the bend's setback: 0 (also when nothing is needed), 1 when the corner's faces do not share the
// edges it needs, 0x80004005.
[[nodiscard]] int KrMBuildConvertedCornerPatch(const KrMConvertBendArgs &args, int face, int edge, int vertex);
// Pulls the role-14 corner face beside F back by what the setback leaves of the corner. 0 or
// 0x80004005.
[[nodiscard]] int KrMOffsetConvertedCornerFace(const KrMConvertBendArgs &args, int face, int edge, int vertex);
// Tag tools between role-12 corner faces that touch bend edges. 0 or the first failure.
[[nodiscard]] int KrMCutConvertedTagTools(const KrMConvertBendArgs &args);
// Stands every role-12 face with one role-12 neighbour square to the listed face beside it. 0 or
// 0x80004005.
[[nodiscard]] int KrMSquareConvertedPatchFaces(const TAG_LIST &faces);

// ---- blends ----
// Blends every bend group (inner edges R, outer R + T) after its edge-end reliefs and gives the
// blend faces bend attributes. *propsRead is set to 1 and cleared when an edge's props cannot be
// read. 0, 0x80004005 or 0x8007000E.
[[nodiscard]] int KrMBlendConvertedBends(const KrMConvertBendArgs &args, int *propsRead);

// The pairs of inner bend edges of one flange whose rounds of radius R (each as deep into the
// flange as its setback) would overlap: the walls end within a setback of each other's bend line
// and no blend can make both. Counted into *clashes; 0 or 0x80004005 on a failed query.
[[nodiscard]] int KrMFindClashingConvertedRounds(int body, double radius, int *clashes);

// ---- corners at bends ----
// Patch blocks where a role-14 corner face sits beside an outer bend. 0, or 0x80004005 on a failed
// query.
[[nodiscard]] int KrMBuildConvertedPatchBlocks(int owner, int featureId, int featureType, unsigned computeVersion,
                                               int body, double thickness);
