// The draft of an extrusion's side faces and the two steps it shares with the crown: the
// treatment direction with the faces of each side and their hinge edges, and the listed face at a
// point.
#pragma once

#include "material/protrusion_records.h"
#include "math/tw_math.h"
#include "taglist/tag_list.h"

// The lists the preparation hands back, owned by the caller.
enum KrMTreatmentList : int {
  KrMSide1Faces = 0,       // side faces on the side of the profile plane its normal points to
  KrMSide1References = 1,  // the hinge edge of each, by position
  KrMSide2Faces = 2,       // the other side faces
  KrMSide2References = 3,
  KrMTreatmentTemporaries = 4,  // entities the treatment deletes when it ends
  KrMTreatmentListCount = 5
};

// *face is the first listed face that the body touches at the point (through a vertex, an edge
// or the face itself, within 1e-5), 0 when none; with normal, its outward normal there. The
// kernel status of the range query.
[[nodiscard]] int TWFindTreatmentFaceAtPoint(int body, const TAG_LIST *faces, const double point[3], int *face,
                                             double *normal);
// The treatment dispatch's name for it.
[[nodiscard]] inline int TWFindListFaceAtPoint(int body, const TAG_LIST *faces, const TWPoint3 &point, int *face,
                                               double *normal) {
  const double at[3] = {point.x, point.y, point.z};
  return TWFindTreatmentFaceAtPoint(body, faces, at, face, normal);
}

// The treatment direction (the plane normal, turned toward the material side of the start
// record's point and once more when reversed) and the five lists; side faces parallel to the
// profile plane are no side faces and stay out. 0 or a kernel status.
[[nodiscard]] int TWPreTreatment(int body, const TAG_LIST *sideFaces, const KrMProfilePlane *plane,
                                 const KrMProfileStart *start, bool reversed, TWDirection3 *direction,
                                 TAG_LIST lists[KrMTreatmentListCount]);

// Tapers the side faces of each side about their hinge edges by that side's draft angle: along
// the treatment direction for draft side 5, against it otherwise. 0, a kernel status or the
// taper's local status when it is not ok.
[[nodiscard]] int TWApplyDraftTreatment(int body, const TAG_LIST *sideFaces, const KrMProfilePlane *plane,
                                        const KrMProfileStart *start, bool reversed, const KrMTreatmentData *first,
                                        const KrMTreatmentData *second);
