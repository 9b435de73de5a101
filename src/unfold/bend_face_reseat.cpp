/*
 * Gives an existing bend the surfaces of a template bend and moves one side of the sheet to suit.
 * The entry point imprints lines on the bend faces and their twins, then pairs each bend face with
 * a template face, which also moves the template's body into place. Next it finds the region on
 * the side that is not fixed and its fold matrix. Faces, surfaces and senses travel as parallel
 * lists, so their order must stay in step until a single kernel face change uses them. Names are
 * refreshed last, once the geometry has changed.
 */
#include "unfold/bend_face_reseat.h"
#include "math/tolerances.h"

#include <qz/qz.h>
#include <qz/qz_local.h>

#include <cstring>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/changed_faces.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_transforms.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/frames.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/bend_cut.h"
#include "sheetmetal/edge_linearity.h"

namespace {

// The face change works at the linear tolerance; a body aligned by edge frames (two moves) moves
// a hundred times finer, so that what the moves add stays well inside it.
constexpr double kAlignTolerance = tw::kLinearTolerance / 100;

int BodyOfFace(int face) {
  QZ_tag_t body = 0;
  return QZ_FACE_ask_body(face, &body) == 0 ? body : 0;
}

int LayerOf(int face) {
  int layer = 0;
  return TWSMGetSMLayer(face, &layer) == 0 ? layer : 0;
}

// The integers of the entity's temporary index attributes, one per attribute.
bool IndexValues(int entity, std::vector<int> *values) {
  // An entity without such attributes gives true and an empty list, so a caller that needs an
  // index must check the size as well as the result.
  values->clear();
  const int def = TWGetTemporarySMIndexAttributeDef();
  if (!def) return false;
  int n = 0;
  TWKernelArray<QZ_tag_t> attributes;
  if (QZ_ENTITY_ask_attribs(entity, def, &n, attributes.out())) return false;
  for (int i = 0; i < n; ++i) {
    int count = 0;
    TWKernelArray<int> ints;
    if (QZ_ATTRIB_ask_ints(attributes[i], 0, &count, ints.out()) || count < 1) return false;
    values->push_back(ints[0]);
  }
  return true;
}

// The edge of the bend face with the tag, else the edge of its twin with the kernel identifier.
bool FindNamedEdge(int value, int bend, int twin, int *edge, int *face) {
  TAG_LIST bendEdges, twinEdges;
  if (!query_topology(bend, TWEdgeClass, &bendEdges) || !query_topology(twin, TWEdgeClass, &twinEdges)) return false;
  // The value is tried as a tag on the bend first and as an identifier on the twin second. The
  // order matters because both are plain integers and could coincide. Zero is never taken as a
  // tag.
  if (value && bendEdges.find(value) >= 0) {
    *edge = value;
    *face = bend;
    return true;
  }
  for (int e : twinEdges.to_vector()) {
    int identifier = 0;
    if (QZ_ENTITY_ask_identifier(e, &identifier) == 0 && identifier == value) {
      *edge = e;
      *face = twin;
      return true;
    }
  }
  return false;
}

// Kernel memory holding a copy of the values; false when it cannot be had.
template <typename T>
bool ToKernelMemory(const std::vector<T> &values, TWKernelArray<T> *out) {
  void *memory = nullptr;
  if (QZ_MEMORY_alloc(values.size() * sizeof(T), &memory) || !memory) return false;
  *out = TWKernelArray<T>(static_cast<T *>(memory));
  std::memcpy(memory, values.data(), values.size() * sizeof(T));
  return true;
}

// A zero bendEdge marks the pair as not yet filled.
struct EdgePair {
  int bendFace = 0, bendEdge = 0, templateEdge = 0;
};

}  // namespace

int TWSMIsEntityInFaces(int entity, const TAG_LIST &faces) {
  // A zero entity belongs to no face, so with nothing held fixed neither side of a bend is
  // recognised as the fixed one.
  if (!entity) return 0;
  if (faces.find(entity) >= 0) return 1;
  for (int face : faces.to_vector()) {
    TAG_LIST edges;
    if (query_topology(face, TWEdgeClass, &edges) && edges.find(entity) >= 0) return 1;
  }
  return 0;
}

// The region doubles as the visited list, which is what ends the recursion on closed loops of
// faces. The starting face is not added by this call, so the caller puts it in first. If a nested
// query fails, the region keeps what was gathered so far.
int TWSMGrowFaceRegion(int face, const TAG_LIST &stop, TAG_LIST *region) {
  TAG_LIST neighbours;
  const int result = TWSMGetAdjacentFaces(face, &neighbours);
  for (int n : neighbours.to_vector()) {
    if (!n || stop.find(n) >= 0 || region->find(n) >= 0) continue;
    region->add(n);
    if (!TWSMGrowFaceRegion(n, stop, region)) return 0;
  }
  return result;
}

int TWSMAlignBodyByEdgeFrames(int faceA, int faceB, int edgeA, int edgeB) {
  const int body = BodyOfFace(faceB);
  if (!body) return TW_E_FAIL;
  CTWScratchEntity toA, fromA, toB, fromB;
  int a = 0, aInverse = 0, b = 0, bInverse = 0;
  const bool framed = TWSMCreateEdgeFrameTransforms(faceA, edgeA, &a, &aInverse) &&
                      TWSMCreateEdgeFrameTransforms(faceB, edgeB, &b, &bInverse);
  // The scratch holders take over the transforms before the result is tested, so one frame built
  // without the other is still released.
  toA.Reset(a);
  fromA.Reset(aInverse);
  toB.Reset(b);
  fromB.Reset(bInverse);
  if (!framed) return 0;
  // Out of B's frame into the global one, then into A's frame.
  if (QZ_BODY_transform(body, fromB.Get(), kAlignTolerance) || QZ_BODY_transform(body, toA.Get(), kAlignTolerance))
    return TW_E_FAIL;
  return 1;
}

// The template bend is found through the given template face's neighbours, and its edges then lead
// to their partners by index attribute. The template body has moved by the time the function
// succeeds.
int TWSMPairFaceSurfacesAcrossBend(int bendFace, int templateFace, int *count, int **faces, int **surfaces,
                                   char **senses) {
  if (!count || !faces || !surfaces || !senses) return TW_E_INVALIDARG;
  *count = 0;
  *faces = *surfaces = nullptr;
  *senses = nullptr;
  // Twins are looked up from layer 1 on both bodies, so that entry 0 is a layer-1 face and entry 1
  // its twin in both lists.
  if (LayerOf(bendFace) != 1) return TW_E_FAIL;
  int twin = 0;
  if (TWSMFindCorrespondingFaceOnOtherLayer(bendFace, &twin) < 0 || !twin) return TW_E_FAIL;
  TAG_LIST around;
  if (!TWSMGetAdjacentFaces(templateFace, &around)) return TW_E_FAIL;
  int tBend = 0;
  for (int n : around.to_vector())
    if (n && LayerOf(n) == 1) {
      tBend = n;
      break;
    }
  int tTwin = 0;
  if (!tBend || TWSMFindCorrespondingFaceOnOtherLayer(tBend, &tTwin) < 0 || !tTwin) return TW_E_FAIL;

  // Entry k of one list is matched with entry k of the other, so the two must grow together.
  std::vector<int> changed{bendFace, twin}, from{tBend, tTwin};
  EdgePair collinear, crossing;
  TAG_LIST templateEdges;
  if (!query_topology(tBend, TWEdgeClass, &templateEdges)) return TW_E_FAIL;
  // Edges leading to side faces add a pair of faces, while the others serve alignment. For a
  // template bend with four edges, two of them at side faces, the lists end with four entries:
  // bend face, twin and two sides.
  for (int f : templateEdges.to_vector()) {
    std::vector<int> values;
    if (!IndexValues(f, &values) || values.size() != 1) return TW_E_FAIL;
    int h = 0, holder = 0;
    if (!FindNamedEdge(values[0], bendFace, twin, &h, &holder)) return TW_E_FAIL;
    const int side = TWSMGetOtherFaceOfEdge(h, holder);
    if (side && TWSMIsSideFaceOf(holder, side)) {
      const int templateSide = TWSMGetOtherFaceOfEdge(f, tBend);
      if (!templateSide || !TWSMIsSideFaceOf(tBend, templateSide)) return TW_E_FAIL;
      changed.push_back(side);
      from.push_back(templateSide);
    } else {
      // The first pair of each sort is kept and later ones are ignored. Collinearity is judged
      // where the bodies stand before the move. The crossing pair takes no part in the move; it is
      // required to exist.
      EdgePair &slot = TWSMAreNearlyLinearEdgesCollinear(f, h) ? collinear : crossing;
      if (!slot.bendEdge) slot = {holder, h, f};
    }
  }
  if (!collinear.bendEdge || !crossing.bendEdge) return TW_E_FAIL;
  // A move that did not happen would pair surfaces that lie elsewhere.
  if (TWSMAlignBodyByEdgeFrames(collinear.bendFace, tBend, collinear.bendEdge, collinear.templateEdge) != 1)
    return TW_E_FAIL;

  // Surfaces are read after the alignment, because they must describe the template where it now
  // lies on the bend.
  std::vector<int> newSurfaces;
  std::vector<char> newSenses;
  for (int face : from) {
    QZ_tag_t surface = 0;
    QZ_logical_t sense = QZ_LOGICAL_true;
    if (QZ_FACE_ask_oriented_surf(face, &surface, &sense) || !surface) return TW_E_FAIL;
    newSurfaces.push_back(surface);
    newSenses.push_back(sense ? 1 : 0);
  }
  // All three copies are made before any is handed over, so a failed allocation leaves the
  // caller's outputs null and the count zero.
  TWKernelArray<int> facesOut, surfacesOut;
  TWKernelArray<char> sensesOut;
  if (!ToKernelMemory(changed, &facesOut) || !ToKernelMemory(newSurfaces, &surfacesOut) ||
      !ToKernelMemory(newSenses, &sensesOut))
    return TW_E_FAIL;
  *faces = facesOut.release();
  *surfaces = surfacesOut.release();
  *senses = sensesOut.release();
  *count = static_cast<int>(changed.size());
  return TW_OK;
}

// Grows a region from each side's first face and takes the first region that does not hold the
// fixed entity. If the two sides connect around the bend, both regions contain it and the call
// fails.
int TWSMGetFixedSideRegionFoldMatrix(int bendFace, int fixed, TAG_LIST *region, TWTmat *fold) {
  if (!region || !fold) return TW_E_INVALIDARG;
  int attribute = 0;
  TWSMID id{}, sideIds[2]{};
  const int body = BodyOfFace(bendFace);
  if (!body || !TWGetSMBendAttributeTag(bendFace, &attribute) || TWSMGetSMID(bendFace, &id) != 0 ||
      TWSMFABAttrGetFace1Id(&attribute, &sideIds[0]) != 0 || TWSMFABAttrGetFace2Id(&attribute, &sideIds[1]) != 0)
    return TW_E_FAIL;
  // The barrier takes in all faces sharing the bend's id, their twins and the twins' side faces.
  // Without the side faces, the growth could pass along the sheet's edge walls to the opposite
  // side.
  TAG_LIST bend, stop;
  if (!TWSMConvertIDtoFace(body, id, &bend) || bend.valid_count() == 0) return TW_E_FAIL;
  stop.add(bend);
  for (int face : bend.to_vector()) {
    int twin = 0;
    if (TWSMFindCorrespondingFaceOnOtherLayer(face, &twin) < 0 || !twin) return TW_E_FAIL;
    stop.add(twin);
    if (TWSMGetSideFacesOfFace(&stop, twin) != TW_OK) return TW_E_FAIL;
  }
  for (TWSMID side : sideIds) {
    TAG_LIST faces;
    if (!TWSMConvertIDtoFace(body, side, &faces) || faces.valid_count() == 0 || TWSMIsEntityInFaces(fixed, faces))
      continue;
    const int first = faces.to_vector().front();
    TAG_LIST grown;
    grown.add(first);
    if (!TWSMGrowFaceRegion(first, stop, &grown)) return TW_E_FAIL;
    // The fixed entity may lie far from the bend, on a face the id lookup did not return, so the
    // grown region is tested too.
    if (TWSMIsEntityInFaces(fixed, grown)) continue;
    if (TWSMGetSMFoldMat(first, fold) != 0) return TW_E_FAIL;
    *region = grown;
    return TW_OK;
  }
  return TW_E_FAIL;
}

// Each resurfaced face has its own change record, while the moved faces share one. With n = 4 and
// m = 3 there are seven faces, five records and the index list 0, 1, 2, 3, 4, 4, 4.
int TWSMChangeFacesBySurfacesAndTransform(int n, const int *faces, const int *surfaces, const char *senses, int m,
                                          const int *moved, int transform, int, int, int) {
  if (n < 0 || m < 0 || (n && (!faces || !surfaces || !senses)) || (m && (!moved || !transform)) || n + m == 0)
    return TW_E_INVALIDARG;
  std::vector<QZ_FACE_change_t> changes;
  std::vector<QZ_tag_t> all;
  std::vector<int> index;
  for (int k = 0; k < n; ++k) {
    changes.push_back({.type = QZ_FACE_change_surf_c,
                       .offset = 0.0,
                       .transf = 0,
                       .surf = surfaces[k],
                       .sense = senses[k] ? QZ_LOGICAL_true : QZ_LOGICAL_false});
    all.push_back(faces[k]);
    index.push_back(k);
  }
  if (m) {
    changes.push_back({.type = QZ_FACE_change_transform_c, .offset = 0.0, .transf = transform, .surf = 0,
                       .sense = QZ_LOGICAL_true});
    for (int k = 0; k < m; ++k) {
      all.push_back(moved[k]);
      index.push_back(n);
    }
  }
  QZ_FACE_change_o_t options{};
  options.o_t_version = 9;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  const int status = TW_QZ_FACE_change(static_cast<int>(all.size()), all.data(), index.data(),
                                       static_cast<int>(changes.size()), changes.data(), tw::kLinearTolerance, &options,
                                       tracking.Out(), results.Out());
  // The kernel call can succeed while the local operation reports a problem, so both are tested.
  // The record is read only after a zero status.
  if (status || (results->status != QZ_local_status_ok_c && results->status != QZ_local_status_nocheck_c))
    return TW_E_FAIL;
  return TW_OK;
}

// The steps depend on their order: imprinting precedes pairing so that partners are looked up
// among the edges as imprinted, and the region is found before the face change.
int TWSMReseatBendFaces(int body, TWSMID id, int fixed, double thickness, const TAG_LIST &templateFaces,
                        int namingOwner) {
  TAG_LIST bends;
  if (!TWSMConvertIDtoFace(body, id, &bends) || bends.valid_count() == 0) return 0;
  const std::vector<int> F = bends.to_vector();
  std::vector<int> W;
  for (int face : F) {
    int twin = 0;
    if (TWSMFindCorrespondingFaceOnOtherLayer(face, &twin) < 0 || !twin) return 0;
    W.push_back(twin);
  }
  // The bend faces first, then their twins.
  std::vector<int> layers = F;
  layers.insert(layers.end(), W.begin(), W.end());
  for (int face : layers) {
    TAG_LIST n1, n2, e1, e2;
    PartOutcome outcome;
    if (TWSMGroupCollinearEdgesOfFace(&outcome, face, &n1, &n2, &e1, &e2).GetStatus() != 0 ||
        TWSMImprintLinesAtBendEdgeVertices(face, e1, e2, thickness, nullptr) < 0)
      return 0;
  }

  std::vector<int> faces, surfaces;
  std::vector<char> senses;
  const std::vector<int> templates = templateFaces.to_vector();
  // Template i belongs to bend face i. Too few templates end the call with 0, while surplus ones
  // are left unused. Results are appended for all bends so that the kernel changes them together.
  for (std::size_t i = 0; i < F.size(); ++i) {
    if (i >= templates.size()) return 0;
    int count = 0;
    TWKernelArray<int> pairedFaces, pairedSurfaces;
    TWKernelArray<char> pairedSenses;
    if (TWSMPairFaceSurfacesAcrossBend(F[i], templates[i], &count, pairedFaces.out(), pairedSurfaces.out(),
                                       pairedSenses.out()) != TW_OK)
      return 0;
    faces.insert(faces.end(), pairedFaces.get(), pairedFaces.get() + count);
    surfaces.insert(surfaces.end(), pairedSurfaces.get(), pairedSurfaces.get() + count);
    senses.insert(senses.end(), pairedSenses.get(), pairedSenses.get() + count);
  }

  // One bend face suffices here, since the barrier is built from all faces with its id.
  TAG_LIST region;
  TWTmat fold{};
  if (TWSMGetFixedSideRegionFoldMatrix(F.front(), fixed, &region, &fold) != TW_OK) return 0;
  const std::vector<int> moved = region.to_vector();
  CTWScratchEntity transform;
  // With no moved faces the transform stays 0, which the face change accepts only in that case.
  if (!moved.empty()) {
    QZ_TRANSF_sf_t sf{};
    if (TWToCorvexTransf(&fold, &sf) != 0 || QZ_TRANSF_create(&sf, transform.Out())) return 0;
  }
  if (TWSMChangeFacesBySurfacesAndTransform(static_cast<int>(faces.size()), faces.data(), surfaces.data(),
                                            senses.data(), static_cast<int>(moved.size()), moved.data(),
                                            transform.Get(), 0, 0, 0) != TW_OK)
    return 0;
  // Resurfaced and moved faces both need their names refreshed. A failure here also returns 0,
  // although the body has already been changed.
  std::vector<int> touched = faces;
  touched.insert(touched.end(), moved.begin(), moved.end());
  return KrMUpdateChangedFaceNames(namingOwner, static_cast<int>(touched.size()), touched.data()) < 0 ? 0 : 1;
}
