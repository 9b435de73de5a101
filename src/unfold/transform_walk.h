// The transform walk: carries a transform from one face or bend of a sheet-metal part to every
// face and bend connected beyond it, through the ids and links of their face-and-bend
// attributes. Unfold, refold and bend moves all run it; the face and bend operations call each
// other, so one walk is a mutual recursion over the face-and-bend graph.
//
// Arguments of every operation:
//   callerId  the id of the face or bend the walk comes from; null at the start of a walk.
//   T         the transform carried (never changed by the walk).
//   visited   the faces reached so far; the walk appends to it. The caller creates it empty
//             (or holding sheet-metal faces the walk must not reach) and discards it after.
//   alsoRefold  non-zero to compose RefoldMat too (always on the right: RefoldMat.T).
//   preMultiply non-zero for Tmat := T.Tmat (and ParentSubTmat := T.ParentSubTmat), zero for
//               Tmat := Tmat.T.
// A.B is TWMathTmatProduct(A, B): A applied first, then B.
//
// Each face or bend is changed at most once per walk. Reaching one a second time (a cycle in
// the graph) makes the apply operations fail with 0x80004005; the frame change leaves the second
// arrival alone. Changes made before a failure stay on the model: the caller rolls back.
#pragma once

#include "math/tw_math.h"
#include "base/part_outcome.h"
#include "moniker/sm_id.h"
#include "sheetmetal/bend_record.h"
#include "sheetmetal/face_record.h"
#include "sheetmetal/sm_id_array.h"
#include "taglist/tag_list.h"

// The walk's operations are members of both records (TWSMFaceRecord, TWSMBendRecord), defined
// in transform_walk.cpp:
//   ApplyTransform: Tmat (and RefoldMat when asked) of the record and of everything beyond it
//     composed with T. Status 0; 0x80004005 at the first failure; a negative id-read status
//     passes through; the outcome is written to *result (when given) and returned.
//   ApplyTransformWithSubTmat: as ApplyTransform, and ParentSubTmat is composed with T on the
//     record where the walk starts and, from a face, on the bends next to it (which must carry a
//     parent sub-transform attribute); beyond them the walk goes on as ApplyTransform.
//   ChangeTransformFrame: re-expresses every Tmat reached in the frame U: Tmat := inv(U).(Tmat.T).
//     Non-zero on success, 0 on failure.

// Writes the status to *outcome (when given) and returns an outcome holding it: the shape of
// every fold operation's answer.
[[nodiscard]] PartOutcome TWSMFinishOutcome(PartOutcome *outcome, int status);

// The two neighbours of a bend from the ids around it: the first face id, else the first bend
// id; then the second face id, else (one face id) the first bend id, else (no face id) the
// second bend id. A missing one is null.
void TWSMBendSides(const TWSMIDArray &faceIds, const TWSMIDArray &bendIds, TWSMID *first, TWSMID *second);

// The face-and-bend attribute kind (1 face, 2 bend, ...) of the first attribute of the body
// that carries the id, and that attribute; *attribute 0 when none carries it. 0, or 0x80004005
// when a query fails.
[[nodiscard]] int TWSMGetFirstFABAttributeKindWithId(TWSMID id, int body, int *attribute, int *kind);
