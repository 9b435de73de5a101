#include "moniker/sm_finders.h"

#include <qz/qz.h>

#include <vector>

#include "moniker/fab_accessors.h"

namespace {

std::vector<int> EdgeFaces(int edge) {
  std::vector<int> out;
  int n = 0;
  int *faces = nullptr;
  if (QZ_EDGE_ask_faces(edge, &n, &faces) != QZ_ERROR_no_errors) return out;
  out.assign(faces, faces + n);
  QZ_MEMORY_free(faces);
  return out;
}

// The two faces of an edge that has exactly two, in the edge's order; false for any other edge
// or a failed enquiry. An edge of a sheet nearly always has two fins, and they give its faces
// without the kernel handing back a list; any other edge is asked for its faces as a whole.
bool TwoFaces(int edge, int faces[2]) {
  QZ_EDGE_type_t type{};
  if (QZ_EDGE_ask_type(edge, &type) != QZ_ERROR_no_errors) return false;
  if (type.n_fins == 2) {
    QZ_tag_t first = 0, second = 0;
    if (QZ_EDGE_ask_first_fin(edge, &first) || QZ_FIN_ask_next_of_edge(first, &second) ||
        QZ_FIN_ask_face(first, &faces[0]) || QZ_FIN_ask_face(second, &faces[1]))
      return false;
    return faces[0] && faces[1] && faces[0] != faces[1];
  }
  const std::vector<int> all = EdgeFaces(edge);
  if (all.size() != 2) return false;
  faces[0] = all[0];
  faces[1] = all[1];
  return true;
}

int ClassOf(int entity) {
  int klass = 0;
  return QZ_ENTITY_ask_class(entity, &klass) == QZ_ERROR_no_errors ? klass : 0;
}

template <typename Pred>
int FaceOrEdgeFace(int entity, Pred pred) {
  const int klass = ClassOf(entity);
  if (klass == QZ_CLASS_face) return pred(entity) ? entity : 0;
  if (klass != QZ_CLASS_edge) return 0;
  for (int f : EdgeFaces(entity))
    if (pred(f)) return f;
  return 0;
}

}  // namespace

int TWSMFindSheetMetalFace(int entity) {
  return FaceOrEdgeFace(entity, [](int f) { return TWSMHasSMFaceAttribute(f, nullptr) != 0; });
}

int TWSMFindSheetMetalBend(int entity, int *bend, int *otherFace) {
  const int found = FaceOrEdgeFace(entity, [](int f) { return TWSMHasSMBendAttribute(f, nullptr) != 0; });
  if (!found) return 0;
  if (bend) *bend = found;
  if (otherFace) {
    *otherFace = 0;
    if (ClassOf(entity) == QZ_CLASS_edge)
      for (int f : EdgeFaces(entity))
        if (f != found) {
          *otherFace = f;
          break;
        }
  }
  return 1;
}

int TWSMFindAnySheetMetalFace(int entity) {
  return FaceOrEdgeFace(entity, [](int f) { return TWSMHasSMLayerFaceAttribute(f, nullptr) != 0; });
}

int TWSMFindThicknessFaces(int edge, int *first, int *second) {
  if (first) *first = 0;
  if (second) *second = 0;
  int n = 0;
  int *faces = nullptr;
  const int err = QZ_EDGE_ask_faces(edge, &n, &faces);
  if (err) return err;
  int found = 0;
  for (int i = 0; i < n; ++i) {
    int a = 0;
    if (TWSMGetFABAttributeTag(faces[i], &a)) continue;
    if (found == 0 && first) *first = faces[i];
    if (found == 1 && second) *second = faces[i];
    ++found;
  }
  QZ_MEMORY_free(faces);
  return 0;
}

int TWSMIsThicknessEdge(int edge) {
  int faces[2];
  if (!TwoFaces(edge, faces)) return 0;
  int a = 0;
  // Where a layer (or bend) face meets a side face: exactly one of the two carries an attribute.
  return (TWSMGetFABAttributeTag(faces[0], &a) != 0) != (TWSMGetFABAttributeTag(faces[1], &a) != 0);
}

int TWSMIsMoldEdge(int edge) {
  int faces[2];
  if (!TwoFaces(edge, faces)) return 0;
  const bool bend0 = TWSMHasSMBendAttribute(faces[0], nullptr) != 0;
  const bool bend1 = TWSMHasSMBendAttribute(faces[1], nullptr) != 0;
  return (bend0 && TWSMHasSMFaceAttribute(faces[1], nullptr)) || (bend1 && TWSMHasSMFaceAttribute(faces[0], nullptr));
}

int TWSMIsBendUnfolded(int bend, int *unfolded) {
  int a = 0;
  int props = 0;
  // A deformed bend keeps its unfolded bit on its deform-bend attribute, as the development sets it.
  if (!unfolded || (!TWSMHasSMBendAttribute(bend, &a) && !TWSMHasSMDeformBendAttribute(bend, &a)) ||
      TWSMFABAttrGetProps(&a, &props) != 0)
    return -1;
  *unfolded = (props & TWSMFABPropUnfolded) ? 1 : 0;
  return 0;
}

int TWVYIsLinearEdge(int edge) {
  int curve = 0;
  return QZ_EDGE_ask_curve(edge, &curve) == QZ_ERROR_no_errors && curve && ClassOf(curve) == QZ_CLASS_line;
}

int TWVYIsPlanar(int face) {
  int surf = 0;
  return QZ_FACE_ask_surf(face, &surf) == QZ_ERROR_no_errors && surf && ClassOf(surf) == QZ_CLASS_plane;
}

int TWSMFindFaceOwningCoedge(int fin) {
  QZ_tag_t loop = 0, face = 0;
  if (!fin || QZ_FIN_ask_loop(fin, &loop) != QZ_ERROR_no_errors || QZ_LOOP_ask_face(loop, &face) != QZ_ERROR_no_errors)
    return 0;
  return face;
}
