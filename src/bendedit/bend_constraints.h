// The constraint set of the history-free bend edit: the relations (and linear equations between
// their values) that keep a bend a bend while the relations toolkit moves the part, anchored on
// connector geometry of the part.
#pragma once

#include <initializer_list>

#include "grl/grl.h"
#include "relations/grl_frame.h"
#include "taglist/tag_list.h"

// Where the builders put what they make: the toolkit interaction (an operation with a type) and
// the host's arrays.
struct TWSMConstraintArrays {
  int interaction = 0;
  GRL::Array<int> *relations = nullptr;
  GRL::Array<GRL::Array<GRL::IntegerDoublePair>> *equations = nullptr;
};

// Whether the bend is full length at one end (side 1: the end against the bend axis, side 0: the
// end along it): the flanges' end faces continue each other across the developed bend. The flags
// are only set (the caller clears them); fraction is where the traces meet along the developed
// length; edge0 and edge1 get the two end edges when full. 0, or 0x80004005.
[[nodiscard]] int TWSMCheckBendEndFullLength(int bendFace, int side, int *full, int *square, double *fraction,
                                             int *edge0, int *edge1);
// The side faces that continue the side face across the full-length bends at the ends of its
// edge on the sheet, walked on from each one found; the face itself first (when it borders the
// sheet). 0x80070057 for a layer face or a face next to a bend; else 0 or the first negative
// result of a step.
[[nodiscard]] int TWSMCollectSideFacesAcrossFullLengthBends(int sideFace, TAG_LIST *faces);
// The selected entities turned into thickness faces beside the bends: for a sheet-metal face
// the thickness faces of its plate around its bends, for a thickness face next to a bend
// thickness face the face itself. 0, or 0x80070057 without interaction.
[[nodiscard]] int TWSMGetSelectedBendThicknessFaces(int interaction, const TWGRLTagSet &selected, TWGRLTagSet *faces);
// The radius relation of the bend on its connector cylinder and, per side, the junction plane's
// relations to the cylinder and the flange faces. radiusRelation: the host's, or 0.
[[nodiscard]] int TWSMConstructBendRadiusConstraints(int bendFace, int radiusRelation, const TWSMConstraintArrays &out);
// The side faces along a junction edge between a bend and a sheet-metal face that continue the
// edge: flag 0 those that need a tiny gap, flag 1 those that get a side relation. The list is
// emptied first. 0, or 0x80004005.
[[nodiscard]] int TWSMGetFacesBesideBendEdge(int edge, int flag, TAG_LIST *faces);
// The faces of flag 1 along the junction edge, and along the other bend faces of the bend's id
// towards the same face id; appended. 0 or a negative code.
[[nodiscard]] int TWSMGetFacesBesideBendSide(int bendFace, int edge, TAG_LIST *faces);
// The full-length relations of the bend: square ends tie the flanges' end faces; other full
// ends get corner points on the end edges at the developed distance. 0, positive when skipped,
// negative on failure.
[[nodiscard]] int TWSMConstructFullLengthConstraints(int bendFace, const TAG_LIST &selectedFaces,
                                                     const TWSMConstraintArrays &out);
// The plane distances of a contour-flange bend to its neighbours and the corner relations where
// two of its bends meet at a corner of a tab.
[[nodiscard]] int TWSMConstructContourFlangeConstraints(int bendFace, const TWSMConstraintArrays &out);
// The corner search of the above alone: no plane distances, each bend taken on its own layer.
[[nodiscard]] int TWSMConstructContourFlangeCornerConstraints(int bendFace, const TWSMConstraintArrays &out);
// The corner of the tab between two bends: a mitre plane and a corner line through the corner,
// the two junction planes related to them, their angles about the line summing to a half turn,
// the arms' faces at their distances from the mitre plane.
[[nodiscard]] int TWSMConstructConstraintsForCFlangeOnTab(int tab, int bend1, int bend2,
                                                          const TWSMConstraintArrays &out);
// The relations that keep the reliefs at the bend's ends in size and place. 0, a negative code,
// or 0x80004005.
[[nodiscard]] int TWSMConstructBendReliefConstraints(int bendFace, const TWSMConstraintArrays &out);

// ---- shared by the builders ----
// The relation of the type between the entities (all required), or 0 when it cannot be made.
int TWSMCreateConstraintRelation(const TWSMConstraintArrays &out, int type, std::initializer_list<int> entities);
// The same, appended to the relation array when made.
int TWSMAddConstraintRelation(const TWSMConstraintArrays &out, int type, std::initializer_list<int> entities);
void TWSMSetConstraintValue(const TWSMConstraintArrays &out, int relation, double value);
// The subtype 2 on the relation's reference at the index.
void TWSMSetConstraintSubtype2(const TWSMConstraintArrays &out, int relation, int index, bool flag);
void TWSMAddConstraintEquation(const TWSMConstraintArrays &out, std::initializer_list<GRL::IntegerDoublePair> terms);
