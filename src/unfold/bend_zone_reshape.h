// Reshaping a developed (flat) bend zone to a new width: a wider zone takes the strip of the
// flange beyond it next to the bend, a narrower one gives its far strip to that flange (or makes
// it a face of its own when there is none). Both layers; the Face1/Face2 links of the bend and of
// a bend beyond it follow.
#pragma once

#include "moniker/sm_id.h"
#include "taglist/tag_list.h"

struct TWSMBendZoneReshapeArgs {
  TAG_LIST *bendFaces;     // in/out: the bend's faces on its layer (id bendId)
  int body;
  int moldEdge;            // the flat zone's edge on the stationary side
  int reference;           // the face before the bend on the stationary side
  TWSMID bendId, otherId;  // of the bend and of its other layer
  double radius, targetRadius;  // of the bend face as it is and as it is to be
  double width;                 // the zone's new width: the neutral arc length
  TAG_LIST *otherFaces;         // out: the bend's faces on the other layer
  TAG_LIST *beyond;             // out: the sheet faces beyond the bend
  TAG_LIST *beyondOther;        // out: their other-layer faces
  int *noFarFace;               // set to 1 when the bend ends with no face beyond it
};
// 0 or a negative status; nothing is undone on failure.
[[nodiscard]] int TWSMReshapeBendZoneForArcLength(const TWSMBendZoneReshapeArgs &args);

// Rewrites the bend attribute's Face1Id or Face2Id that names `from` to `to`. 0 or 0x80004005.
[[nodiscard]] int TWSMRelinkBendSide(int attribute, TWSMID from, TWSMID to);

// The sheet faces (*faces) and bends (*bends) next to the bend's faces, the reference face's
// group left out; *continues 1 when a collected face has a sheet neighbour other than the bend.
// 0, a negative id status, or 0x80004005 for a null bend.
[[nodiscard]] int TWSMCollectFarSideOfBend(int reference, int bend, TAG_LIST *faces, TAG_LIST *bends, int *continues);

// Cuts the faces (and their other-layer faces) across the flat zone at distance `width` from the
// mold edge, into the zone; *cut and *cutOther are collected again by their ids afterwards.
// 0, a negative status, 0x80004005, or 0x8007000E.
[[nodiscard]] int TWSMImprintBendZoneCutLine(const TAG_LIST &bendFaces, int moldEdge, TAG_LIST *cut,
                                             TAG_LIST *cutOther, double width);

// Joins the absorbed faces that share an edge with the surviving ones into them (the edge goes,
// the absorbed face is announced to the naming services first); an edge with one face on both
// sides is removed alone. Both lists lose the absorbed faces. 0, a negative status or
// 0x80004005.
[[nodiscard]] int TWSMMergeFacesAcrossCommonEdges(TAG_LIST *surviving, TAG_LIST *absorbed);
// On every face with the id that carries more than one face-and-bend attribute, every attribute
// that is not a bend's goes. 0 or a negative status.
[[nodiscard]] int TWSMKeepOnlyBendAttributesOfID(int body, TWSMID id);
// Every face of the list whose only face-and-bend attribute is a bend's gets a face's attribute
// in its place: kind face, the face layout's integers and doubles, props 0. 0 or 0x80004005.
[[nodiscard]] int TWSMConvertBendAttributesToFaceAttributes(const TAG_LIST &faces);
// The candidates that do not touch the faces G: with G empty, those of which the edge is not an
// edge; else those that share no edge with a face of G. 0x80004005 for no candidate or a failed
// query, else 0.
[[nodiscard]] int TWSMFacesNotTouching(const TAG_LIST &faces, const TAG_LIST &candidates, int edge, TAG_LIST *out);
// The pieces of a cut bend zone that no longer touch the bend's Face1 side (beyond the mold edge
// when that side has no faces) become sheet faces of their own, with a new id pair across the
// layers: *out the pieces of `pieces`, *outOther those of `otherPieces`. 0 or a negative status.
[[nodiscard]] int TWSMSplitOffBendPiecesAsFaces(const TAG_LIST &pieces, int body, const TAG_LIST &otherPieces,
                                                int moldEdge, TAG_LIST *out, TAG_LIST *outOther);
