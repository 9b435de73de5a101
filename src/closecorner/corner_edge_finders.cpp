#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "closecorner/closed_corner_fold.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/sm_queries.h"

namespace {

std::vector<int> Listed(int entity, int wanted, bool *ok) {
  TAG_LIST list;
  *ok = query_topology(entity, wanted, &list);
  return list.to_vector();
}

bool Contains(const std::vector<int> &v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Fills the hole at the face's edges; true when the new faces lie in the face's body. Faces the
// fill put into a body of their own go with that body.
bool FilledInPlace(int face) {
  int body = 0;
  TAG_LIST made;
  if (QZ_FACE_ask_body(face, &body) || TWSMFillHoleAtFaceEdges(face, &made, 0) < 0) return false;
  bool inPlace = false;
  std::vector<QZ_tag_t> elsewhere;
  for (int f : made.to_vector()) {
    int owner = 0;
    if (QZ_FACE_ask_body(f, &owner) || !owner) continue;
    if (owner == body) inPlace = true;
    else if (std::find(elsewhere.begin(), elsewhere.end(), owner) == elsewhere.end()) elsewhere.push_back(owner);
  }
  TWDeleteScratch(static_cast<int>(elsewhere.size()), elsewhere.data());
  return inPlace;
}

}  // namespace

int TWSMRefitFaceSurfaceFromEdges(int face) {
  // The old surface is kept aside so that a face neither fit nor fill can span gets it back
  // rather than being left without one.
  QZ_tag_t surface = 0, kept = 0;
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_FACE_ask_oriented_surf(face, &surface, &sense) || !surface || QZ_ENTITY_copy(surface, &kept)) return TW_E_FAIL;
  CTWScratchEntity keep(kept);
  const QZ_tag_t loose = face;
  if (QZ_TOPOL_detach_geom(1, &loose)) return TW_E_FAIL;
  int check = 0;
  const QZ_error_t fitted = QZ_FACE_attach_surf_fitting(face, QZ_LOGICAL_false, &check);
  if (fitted == QZ_ERROR_no_errors) return 0;
  // No one surface spans the loops: the kernel's fill makes the face again from its edges. Only a
  // fill in the face's own body counts; one the kernel made as a new body is let go.
  if (fitted == QZ_ERROR_cant_fit && FilledInPlace(face)) return 0;
  (void)QZ_FACE_attach_surfs(1, &loose, &kept, &sense);  // a failure here leaves the status as it is
  return TW_E_FAIL;
}

int TWSMFindEdgeBetweenSheetFaceAndOther(int entity, int *edge) {
  if (!edge) return TW_E_INVALIDARG;
  *edge = 0;
  bool ok = false;
  const std::vector<int> edges = Listed(entity, TWEdgeClass, &ok);
  if (!ok) return TW_E_FAIL;
  for (int e : edges) {
    const std::vector<int> faces = Listed(e, TWFaceClass, &ok);
    if (!ok) return TW_E_FAIL;
    const bool sheet = std::any_of(faces.begin(), faces.end(), [](int f) { return TWSMHasSMFaceAttribute(f, nullptr) != 0; });
    const bool other = std::any_of(faces.begin(), faces.end(), [](int f) {
      return !TWSMHasSMFaceAttribute(f, nullptr) && !TWSMHasSMBendAttribute(f, nullptr);
    });
    if (sheet && other) {
      *edge = e;
      return 0;
    }
  }
  return 0;
}

int TWSMFindCurvedEdgeBetweenCornerFaces(int faceA, int faceB, int *edge, TAG_LIST *others, TAG_LIST *counterparts) {
  if (!edge || !others || !counterparts) return TW_E_INVALIDARG;
  *edge = 0;
  bool ok = false;
  const std::vector<int> aroundA = Listed(faceA, TWFaceClass, &ok);
  if (!ok) return TW_E_FAIL;
  const std::vector<int> aroundB = Listed(faceB, TWFaceClass, &ok);
  if (!ok) return TW_E_FAIL;
  std::vector<int> joining;
  for (int f : aroundA)
    if (f != faceB && Contains(aroundB, f)) joining.push_back(f);
  std::vector<int> curved;
  for (int j : joining) {
    const std::vector<int> edges = Listed(j, TWEdgeClass, &ok);
    if (!ok) return TW_E_FAIL;
    for (int e : edges) {
      if (TWVYIsLinearEdge(e) || Contains(curved, e)) continue;
      curved.push_back(e);
      if (*edge) continue;
      const std::vector<int> faces = Listed(e, TWFaceClass, &ok);
      if (!ok) return TW_E_FAIL;
      if (std::count_if(faces.begin(), faces.end(), [&](int f) { return Contains(joining, f); }) == 2) *edge = e;
    }
  }
  for (int e : curved) {
    if (e == *edge) continue;
    others->add(e);
    int counterpart = 0;
    if (TWSMFindCorrespondingEdgeOnOtherLayer(e, &counterpart) >= 0 && counterpart) counterparts->add(counterpart);
  }
  return 0;
}
