/*
 * Carries out separate steps of joining a swept plate to a sheet-metal part, leaving the order to
 * the caller. The steps share no variables: what one leaves for another is an attribute on a
 * kernel entity, so side faces must be marked before the face sets are chosen by those marks. The
 * last step works on the part itself, extending mold edges over the caps and then pairing plain
 * faces with layer faces by their vertices.
 */
#include "material/sheet_metal_plate_join.h"

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "kernelaccess/face_normals.h"
#include "material/face_sets.h"
#include "material/open_profile.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/geometric_predicates.h"

namespace {

constexpr int kQueryFailed = 3;

// When a vertex cannot be read, the points gathered so far still come back, so the list counts
// only while *ok is true.
std::vector<TWPoint3> VertexPoints(int face, bool *ok) {
  std::vector<TWPoint3> points;
  for (int v : TWAskKernelList(QZ_FACE_ask_vertices, face, ok)) {
    double p[3];
    if (TWGetVertexPoint(v, p) != 0) {
      *ok = false;
      break;
    }
    points.push_back(TWPointFrom(p));
  }
  return points;
}

// Every point of one list lies on a point of the other.
bool SameOutline(const std::vector<TWPoint3> &a, const std::vector<TWPoint3> &b) {
  auto within = [](const std::vector<TWPoint3> &from, const std::vector<TWPoint3> &in) {
    return std::all_of(from.begin(), from.end(), [&](const TWPoint3 &p) {
      return std::any_of(in.begin(), in.end(),
                         [&](const TWPoint3 &q) { return TWDistance(p, q) < tw::kLinearTolerance; });
    });
  };
  // Both directions are needed even at equal sizes: {P, P, Q} lies within {P, Q, R}, but R has no
  // partner the other way. Only vertices are compared, not the curves between them, and a face
  // without vertices matches nothing.
  return !a.empty() && a.size() == b.size() && within(a, b) && within(b, a);
}

}  // namespace

int TW_mark_side_faces(int edgeCount, const int *edges, int sideCount, const int *sideFaces, const int *bases, int) {
  const int mark = TW_get_mark_attribute_definition();
  if (!mark) return TW_MARK_DEFINITION_MISSING;
  for (int i = 0; i < sideCount; ++i) {
    if (!std::count(edges, edges + edgeCount, bases[i])) continue;
    QZ_tag_t attrib = 0;
    const int err = QZ_ATTRIB_create_empty(sideFaces[i], mark, &attrib);
    // Faces marked before the failure keep their marks.
    if (err) return err;
  }
  return 0;
}

int TW_PassMoldEdgeAttributeForSheetMetal(const QZ_imprint_r_t &imprint) {
  return TWSMTransferMoldEdgeAttributes(
      {imprint.target_edges, imprint.n_target_edges, imprint.tool_edges, imprint.n_tool_edges});
}

int TW_SelectFacesForOpenProfileAM(const QZ_BODY_identify_facesets_r_t *sets, int extent, bool flag, int *count,
                                   int **faces) {
  *count = 0;
  *faces = nullptr;
  if (!TW_get_mark_attribute_definition() || !TW_get_keep_attribute_definition() ||
      !TW_get_delete_attribute_definition())
    return TW_MARK_DEFINITION_MISSING;
  return KrMSelectFaceSetsToKeep(sets, extent, flag, count, faces);
}

int CheckSheetMetalMoldLine(int part, int faceCount, const int *faces, unsigned char *changed,
                            std::map<int, int> *faceMap) {
  faceMap->clear();
  if (TWSMExtendMoldEdgesOnCapFaces(part, faceCount, faces, changed) != 0) return kQueryFailed;
  bool ok = true;
  // Listed after the mold edges are extended, since that step can change the part.
  const std::vector<int> partFaces = TWAskKernelList(QZ_BODY_ask_faces, part, &ok);
  if (!ok) return kQueryFailed;
  for (int i = 0; i < faceCount; ++i) {
    const int face = faces[i];
    if (!face || TWSMHasSMLayerFaceAttribute(face, nullptr)) continue;
    const std::vector<TWPoint3> outline = VertexPoints(face, &ok);
    if (!ok) return kQueryFailed;
    for (int other : partFaces) {
      // The attribute and plane tests come first, so vertices are read only for coplanar layer
      // faces.
      if (other == face || !TWSMHasSMLayerFaceAttribute(other, nullptr) || !TWSMArePlanarFacesCoplanar(face, other))
        continue;
      if (SameOutline(outline, VertexPoints(other, &ok))) {
        (*faceMap)[face] = other;
        // The first matching layer face is taken.
        break;
      }
      if (!ok) return kQueryFailed;
    }
  }
  return 0;
}
