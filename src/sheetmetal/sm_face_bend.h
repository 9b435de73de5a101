// The sheet-metal graph over the face-and-bend attributes: records of faces and bends, the
// faces of the other layer, the faces sharing an id, the two sides of a bend, the bends and
// ids around a face, and the reset of the refold transforms.
#pragma once

#include "base/part_outcome.h"
#include "moniker/sm_id.h"
#include "sheetmetal/bend_record.h"
#include "sheetmetal/face_record.h"
#include "sheetmetal/sm_id_array.h"
#include "taglist/tag_list.h"

// Own statuses of the other-layer face finder.
inline constexpr int kTWSMNotAPlanarSheetFace = 914;
inline constexpr int kTWSMOtherLayerChoiceFailed = 948;

// Fill the record from the attribute (the face's own when attribute is 0; the attribute's
// owner when face is 0); non-zero on success, 0 on failure.
[[nodiscard]] int TWSMGetSMFaceRecordFromFace(int face, int attribute, TWSMFaceRecord *out);
[[nodiscard]] int TWSMGetSMBendRecordFromBend(int bend, int attribute, TWSMBendRecord *out);

// The faces of the body that carry a face or bend attribute (the sheet's layer faces and its
// bends), in the kernel's order, added to the list. 0, or 0x80004005 when the body's faces cannot
// be listed.
[[nodiscard]] int TWSMGetAllFaceEntities(int body, TAG_LIST *faces);
// The faces of the body that carry a bend attribute, in the kernel's order, added to the list. 0,
// or 0x80004005 when the body's faces cannot be listed.
[[nodiscard]] int TWSMGetAllBendEntities(int body, TAG_LIST *bends);

// Empties the list and fills it with the entities of the body that carry the entity's OtherId
// (none for a null OtherId). 0x80070057 for a null entity, 0x80004005 when the entity has no
// face-and-bend attribute or a query fails.
[[nodiscard]] PartOutcome TWSMGetOtherLayerFaces(int entity, TAG_LIST *faces);
// The edge of the other layer across the thickness from the edge; 0 or 0x80004005.
[[nodiscard]] int TWSMGetOtherLayerEdge(const int *edge, int *otherEdge);
// Empties the list and fills it with the entities of the body that carry the entity's Id.
[[nodiscard]] PartOutcome TWSMGetFacesWithSameSMID(int entity, int body, TAG_LIST *faces);
// The first of the edge's two faces that carries a bend or face attribute, else 0; 1, or 0
// when the edge has not exactly two faces.
[[nodiscard]] int TWSMGetSMFaceOrBendOfEdge(int edge, int *face);
// The first list face with a reference-thickness neighbour across an edge, and the neighbour.
[[nodiscard]] int TWSMFindRefThkNeighbourOfFaces(TAG_LIST *faces, int *face, int *refThkFace);
// The face on the bend's Face1 side (the reference-thickness neighbour for a null Face1Id).
[[nodiscard]] PartOutcome TWSMGetBendFace1(int bend, int *face);
// The faces on the two sides of the bend, on the bend's own layer.
[[nodiscard]] PartOutcome TWSMGetBendAdjacentFaceLists(int bend, TAG_LIST *face1Side, TAG_LIST *face2Side);
// True for an edge that bounds a closed corner: its sides (close-corner roles 1, 2) or a
// treatment's corner edge (3, 16-19). In the flat, two bends' faces meet across such edges at
// the corner; the corner keeps them apart, so they are neither neighbours nor joined there.
[[nodiscard]] bool TWSMIsClosedCornerEdge(int edge);
// Appends the ids of the sheet-metal faces and bends next to the entities carrying the id; a bend
// met by a bend only across closed-corner edges is not next to it (a face's bends all are: the
// edge between a bend and its flange may carry a corner's role too).
[[nodiscard]] int TWSMGetNeighbourFaceAndBendIDs(int body, TWSMID id, TWSMIDArray *faceIds, TWSMIDArray *bendIds);
// Appends the bends next to the face (or every face carrying the attribute's Id), on the same
// layer, each bend id once.
[[nodiscard]] PartOutcome TWSMGetAdjacentBends(int face, int attribute, int body, TAG_LIST *bends);
[[nodiscard]] PartOutcome TWSMGetAdjacentBendsOfSMFace(int face, TAG_LIST *bends);
[[nodiscard]] PartOutcome TWSMGetAdjacentBendsOfFace(const TWSMID *id, int face, TAG_LIST *bends);
// RefoldMat to the identity in every face and bend attribute of the body.
[[nodiscard]] PartOutcome TWSMResetRefoldMatrices(int body);
// Resets the body's refold matrices on scope exit: the matrices a step writes are working values
// that none of it leaves behind.
class CTWRefoldMatrixReset {
 public:
  explicit CTWRefoldMatrixReset(const int *body) : body_(body) {}
  CTWRefoldMatrixReset(const CTWRefoldMatrixReset &) = delete;
  CTWRefoldMatrixReset &operator=(const CTWRefoldMatrixReset &) = delete;
  // A failed reset cannot change the step's answer, which is already on its way.
  ~CTWRefoldMatrixReset() { (void)TWSMResetRefoldMatrices(*body_); }

 private:
  const int *body_;
};
// The face whose normal is most nearly parallel to the direction, ties broken by the distance
// of the first vertex from the plane through the point; *face unchanged when none qualifies.
void TWSMPickFaceMostParallelToDirection(TAG_LIST *faces, const double point[3], const double direction[3],
                                         int *face);
// 1 for a planar face carrying a face or deform-face attribute (its tag to *attribute when
// given), else 0.
[[nodiscard]] int TWSMIsValidPlanarSMFace(int face, int *attribute);
// The face on the other layer of a planar sheet-metal face: the owner of the first attribute
// whose Id is the face's OtherId; among several, the twin across the thickness, and better the
// one a line through the sheet from just inside the face meets. 0, 914, 948 or the kernel's code.
[[nodiscard]] int TWSMFindOtherLayerFace(int face, int body, int *other);
