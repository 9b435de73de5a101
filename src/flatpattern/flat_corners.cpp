/*
 * Rounds or chamfers the corners of a flattened sheet body. TWSMTreatFlatCorners sorts the
 * straight edges that run across the thickness into outer and inner corners, and blends the outer
 * ones together before the inner ones. Inner corners with mold or one-faced edges at both ends go
 * singly through TWSMTreatInnerCornerAtBends, which saves the bends' data, calls TWSMBlendFlatEdge
 * and puts the data back; the others are completed in one go. Inner corners are carried between
 * these steps as mid points, since their tags do not last. TWSMImprintLineOnFace stands apart and
 * splits a face along a line.
 */
#include "flatpattern/flat_corners.h"

#include <qz/qz.h>
#include <qz/qz_blend.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "bendedit/edge_blend_attributes.h"
#include "featurecore/curve_surface_geometry.h"
#include "featurecore/round_completion.h"
#include "flatpattern/centre_line_info.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/edge_face_predicates.h"
#include "flatpattern/flatten_solid.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_blend.h"
#include "kernelaccess/model_checks.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "unfold/edge_curve_unfold.h"
#include "diagnostics/services.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kConvex = 2;
constexpr int kConcave = 3;
// What TWSMBlendFlatEdge returns when the wrapper refuses. It is positive, so a test for a
// negative status misses it and callers must compare with it explicitly.
constexpr int kWrapperRefused = 50;
constexpr int kWrapperFailure = 900;  // the kernel-call wrapper's own refusal
constexpr int kCloseCornerExcludingKind = 8;


std::vector<int> Faces(int edge) { return TWAskKernelList(QZ_EDGE_ask_faces, edge); }

// The faces sharing an edge with the face.
std::vector<int> Neighbours(int face, bool *ok) {
  TAG_LIST list;
  *ok = TWSMGetAdjacentFaces(face, &list) != 0;
  return list.to_vector();
}

std::vector<int> VertexEdges(int vertex, bool *ok) {
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> orients;
  std::vector<int> out;
  *ok = QZ_VERTEX_ask_oriented_edges(vertex, edges.count_out(), edges.out(), orients.out()) == QZ_ERROR_no_errors;
  if (*ok) out.assign(edges.get(), edges.get() + edges.count());
  // An edge running from the vertex back to it is listed once per end.
  std::vector<int> unique;
  for (int e : out)
    if (std::find(unique.begin(), unique.end(), e) == unique.end()) unique.push_back(e);
  return unique;
}

bool Vertices(int edge, QZ_tag_t v[2]) { return QZ_EDGE_ask_vertices(edge, v) == QZ_ERROR_no_errors; }

bool IsLine(int edge) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  return QZ_EDGE_ask_curve(edge, &curve) == QZ_ERROR_no_errors && curve &&
         QZ_ENTITY_ask_class(curve, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_line;
}

// The first face at the vertex that lies on a layer, and its layer; 0 when there is none.
int LayerAtVertex(int vertex) {
  for (int f : TWAskKernelList(QZ_VERTEX_ask_faces, vertex)) {
    if (!TWSMHasSMLayerFaceAttribute(f, nullptr)) continue;
    int layer = 0;
    return TWSMGetSMLayer(f, &layer) == 0 ? layer : 0;
  }
  return 0;
}

// An edge across the thickness: between two faces off the layers, from layer 1 to layer 2.
bool RunsAcrossThickness(int edge) {
  const std::vector<int> faces = Faces(edge);
  for (int f : faces)
    if (TWSMHasSMLayerFaceAttribute(f, nullptr)) return false;
  QZ_tag_t v[2] = {0, 0};
  if (!Vertices(edge, v) || !v[0] || !v[1]) return false;
  const int a = LayerAtVertex(v[0]), b = LayerAtVertex(v[1]);
  return (a == 1 && b == 2) || (a == 2 && b == 1);
}

// The normals are taken at the edge's mid point, so curved faces are compared where they meet. An
// edge without exactly two faces gives false.
bool NormalsAtMidPoint(int edge, const std::vector<int> &faces, double na[3], double nb[3]) {
  double mid[3];
  return faces.size() == 2 && TWSMGetEdgeMidPoint(edge, mid) == 0 && TWGetFaceNormalAtPoint(faces[0], mid, na) &&
         TWGetFaceNormalAtPoint(faces[1], mid, nb);
}


bool HasCloseCornerKind(int face, int kind) {
  int role = 0;
  return TWSMHasCloseCornerAttribute(face, &role) && role == kind;
}

bool HasRipRelief(int face) {
  const int def = TWGetSMRipReliefAttributeDef();
  int n = 0;
  TWKernelArray<QZ_tag_t> attribs;
  return def && QZ_ENTITY_ask_attribs(face, def, &n, attribs.out()) == QZ_ERROR_no_errors && n > 0;
}

bool FacesArePlanarAndParallel(int a, int b) { return TWSMArePlanarFaceNormalsParallel(a, b) != 0; }

int SetBlend(int type, TAG_LIST *edges, double value, TAG_LIST *blended) {
  return type == kTWSMTreatmentChamfer ? TWSMSetEdgeChamferAttributes(edges, value, blended)
                                       : TWSMSetEdgeRoundAttributes(edges, value, blended);
}

// The FAB attribute's integer and double fields, to rebuild it on the face that keeps the bend.
struct FabFields {
  std::vector<int> ints;
  std::vector<double> doubles;
};

bool ReadFab(int attribute, FabFields *f) {
  TWKernelArray<int> ints;
  TWKernelArray<double> doubles;
  // Field 0 holds the integers and field 1 the doubles. RebuildFab writes them back under the same
  // numbers, so the two functions must change together.
  if (QZ_ATTRIB_ask_ints(attribute, 0, ints.count_out(), ints.out()) != QZ_ERROR_no_errors) return false;
  if (QZ_ATTRIB_ask_doubles(attribute, 1, doubles.count_out(), doubles.out()) != QZ_ERROR_no_errors) return false;
  f->ints.assign(ints.get(), ints.get() + ints.count());
  f->doubles.assign(doubles.get(), doubles.get() + doubles.count());
  return true;
}

// Gives the face a new FAB attribute with the fields, then drops the one it had: the face is
// never without an attribute in between.
bool RebuildFab(int face, const FabFields &f) {
  int old = 0;
  if (!TWSMGetFABAttributeTag(face, &old)) old = 0;  // a face without one just gets the new one
  int fresh = 0;
  if (QZ_ATTRIB_create_empty(face, TWGetSMFABAttributeDef(), &fresh) != QZ_ERROR_no_errors) return false;
  const bool ok =
      (f.ints.empty() || QZ_ATTRIB_set_ints(fresh, 0, static_cast<int>(f.ints.size()), f.ints.data()) == 0) &&
      (f.doubles.empty() ||
       QZ_ATTRIB_set_doubles(fresh, 1, static_cast<int>(f.doubles.size()), f.doubles.data()) == 0);
  if (!ok) {
    TWDeleteScratch(fresh);  // half an attribute is never left on the face
    return false;
  }
  return !old || QZ_ENTITY_delete(1, &old) == QZ_ERROR_no_errors;
}

// Every blend the kernel completes rebuilds the body and gives its edges new tags (their markers
// do not follow), so an inner corner edge is found again by its mid point: corner breaks never
// move an edge that is still there.
int EdgeAtMidPoint(int body, const std::array<double, 3> &mid) {
  // Mid points are compared within the linear tolerance and the first match wins. A result of 0
  // means the corner is no longer there, which the callers treat as a failure.
  for (int e : TWAskKernelList(QZ_BODY_ask_edges, body)) {
    double m[3];
    if (TWSMGetEdgeMidPoint(e, m) == 0 && std::hypot(m[0] - mid[0], m[1] - mid[1], m[2] - mid[2]) < tw::kLinearTolerance) return e;
  }
  return 0;
}


}  // namespace

int TWSMBendHasCenterLineInfo(int bend) {
  if (TWSMHasBendCenterLineInfo(&bend)) return 1;
  int face = bend;
  return TWSMFindBendCenterLineInfoFace(&face) ? 1 : 0;
}

// The angle comes from the two face normals at the mid point: pi plus the angle between them for a
// convex edge, pi minus it otherwise. Normals 90 degrees apart give 270 degrees on a convex edge
// and 90 on a concave one, and a nearly flat edge gives about 180. The product is clamped because
// rounding can push it just past 1, where acos has no value. Returns 0 and leaves the angle unset
// when a query fails.
int TWSMGetCornerAngle(int edge, double *angle) {
  int kind = 0;
  double na[3], nb[3];
  if (TWFindEdgeConvexity(edge, &kind) != 0 || !NormalsAtMidPoint(edge, Faces(edge), na, nb)) return 0;
  const double between = std::acos(std::clamp(TWDotProductXYZ(na, nb), -1.0, 1.0));
  *angle = kind == kConvex ? kPi + between : kPi - between;
  return 1;
}

int TWSMHasOuterBendProps(int props) { return (props & TWSM_PROPS_OUTER_BEND_FACE) ? 1 : 0; }

// Each end must have at least four edges, among them a mold edge or an edge with a single face, so
// a plain three-edge corner answers 0. A failed query also answers 0.
int TWSMHasMoldEdgeAtBothEnds(int edge) {
  QZ_tag_t v[2] = {0, 0};
  if (!Vertices(edge, v)) return 0;
  for (QZ_tag_t vertex : v) {
    bool ok = false;
    const std::vector<int> edges = VertexEdges(vertex, &ok);
    if (!ok || edges.size() < 4) return 0;
    bool found = false;
    for (int e : edges) {
      bool faceOk = false;
      const std::vector<int> faces = TWAskKernelList(QZ_EDGE_ask_faces, e, &faceOk);
      if (!faceOk) return 0;
      if (TWSMIsMoldEdge(e) || faces.size() == 1) found = true;
    }
    if (!found) return 0;
  }
  return 1;
}

// Sets the flag to 1 but never to 0, so the caller must clear it first. The tests go from
// close-corner marks on the edge and its faces, through faces turned back on each other, to rip
// relief and parallel planes, and stop at the first that settles the matter.
int TWSMIsEdgeExcludedFromCornerTreatment(int edge, int *excluded) {
  int role = 0;
  if (TWSMHasCloseCornerAttribute(edge, &role)) {
    *excluded = 1;
    return 0;
  }
  bool ok = false;
  const std::vector<int> faces = TWAskKernelList(QZ_EDGE_ask_faces, edge, &ok);
  if (!ok || faces.size() != 2) return TW_E_FAIL;
  if (HasCloseCornerKind(faces[0], kCloseCornerExcludingKind) ||
      HasCloseCornerKind(faces[1], kCloseCornerExcludingKind)) {
    *excluded = 1;
    return 0;
  }
  double na[3], nb[3];
  if (TWGetFaceNormalAtPoint(faces[0], nullptr, na) && TWGetFaceNormalAtPoint(faces[1], nullptr, nb) &&
      std::fabs(std::acos(std::clamp(TWDotProductXYZ(na, nb), -1.0, 1.0)) - kPi) <= 0.01) {
    *excluded = 1;
    return 0;
  }
  for (int f : faces) {
    bool nOk = false;
    const std::vector<int> neighbours = Neighbours(f, &nOk);
    if (!nOk) return TW_E_FAIL;
    bool sheetNeighbour = false;
    for (int n : neighbours) sheetNeighbour = sheetNeighbour || TWSMHasSMFaceAttribute(n, nullptr);
    // The first face with a sheet-metal neighbour decides: rip relief on either face or parallel
    // planes exclude the edge, and the loop ends there. Only when neither face has such a
    // neighbour does the parallel test after the loop decide by itself.
    if (!sheetNeighbour) continue;
    if (HasRipRelief(faces[0]) || HasRipRelief(faces[1]) || FacesArePlanarAndParallel(faces[0], faces[1]))
      *excluded = 1;
    return 0;
  }
  if (FacesArePlanarAndParallel(faces[0], faces[1])) *excluded = 1;
  return 0;
}

// Completes the blend already set on the edge and names its face. The completion is given the
// whole body, not the edge, so no other unfinished blend may be waiting there: anything but
// exactly one new face is a failure. Returns 0, kWrapperRefused or TW_E_FAIL, and writes the new
// face only with 0.
int TWSMBlendFlatEdge(int namingOwner, int namingId, int body, int edge, int *newFace) {
  static int calls = 0;
  char journal[32];
  std::snprintf(journal, sizeof journal, "_%d", calls++);
  int bag = 0;
  // The naming data is gathered while the edge still exists, since the blend puts a face in its
  // place.
  if (KrMCreateEdgeBlendedFaceAttributeBag(namingOwner, 0, edge, namingId, &bag, body) != 0) {
    TWPrintMessage("Error: KrMCreateEdgeBlendedFaceAttributeBag failed in %s: %d\n", __FILE__, __LINE__);
    return TW_E_FAIL;
  }
  QZ_BODY_fix_blends_o_t options{};
  options.o_t_version = 22;
  options.angular_tolerance = 0.0872664626;
  options.tolerance = tw::kPointTolerance;
  TWFixedBlends made;
  const int code = TWFixBlends(TWWideString(journal), body, options, &made);
  int status = 0;
  if (code == kWrapperFailure) {
    status = kWrapperRefused;
  } else if (code != 0) {
    TWPrintMessage("Error: QZ_BODY_fix_blends failed in %s: %d\n", __FILE__, __LINE__);
    status = TW_E_FAIL;
  } else if (made.fault != QZ_blend_fault_no_fault_c || made.faces.size() != 1 ||
             KrMSetBlendFaceNameFromBag(made.faces[0], namingId, bag) != 0) {
    status = TW_E_FAIL;
  } else {
    *newFace = made.faces[0];
  }
  (void)KrMMNKRReleaseBag(&bag);  // the name went onto the face
  return status;
}

// Blends one inner corner that touches bends and carries the centre-line data of those bends
// across the change. The blend must already be set on the edge. What has to be restored is read
// beforehand and matched again by id afterwards.
int TWSMTreatInnerCornerAtBends(int namingOwner, int namingId, int body, int edge) {
  QZ_tag_t ends[2] = {0, 0};
  if (!Vertices(edge, ends)) return TW_E_FAIL;
  bool fiveEdges = false;
  std::vector<int> plainBends, lineBends;
  for (QZ_tag_t v : ends) {
    bool ok = false;
    const std::vector<int> edges = VertexEdges(v, &ok);
    if (!ok) return TW_E_FAIL;
    if (edges.size() <= 3) continue;
    fiveEdges = edges.size() == 5;
    for (int e : edges) {
      if (plainBends.size() >= 2 && lineBends.size() >= 2) break;
      if (!TWSMIsMoldEdge(e)) continue;
      bool fOk = false;
      for (int f : TWAskKernelList(QZ_EDGE_ask_faces, e, &fOk)) {
        if (!TWSMHasSMBendAttribute(f, nullptr)) continue;
        if (!TWSMBendHasCenterLineInfo(f)) {
          if (plainBends.size() < 2) plainBends.push_back(f);
        } else if (lineBends.size() < 2) {
          lineBends.push_back(f);
        }
      }
      if (!fOk) return TW_E_FAIL;
    }
  }
  struct Saved {
    bool read = false;
    int version = 0, flag = 0;
    double radius = 0, angle = 0, flatAngle = 0, points[6] = {};
    FabFields fab;
    TWSMID id{};
  };
  std::vector<Saved> saved(lineBends.size());
  for (size_t i = 0; i < lineBends.size(); ++i) {
    int face = lineBends[i];
    Saved &s = saved[i];
    if (TWSMFindBendCenterLineInfoFace(&face))
      s.read = TWSMGetBendCenterLineInfo(face, &s.version, &s.radius, &s.angle, &s.flatAngle, s.points, &s.flag) == 0;
    int attribute = 0;
    // The body has not been changed yet, so a bend whose attribute or id cannot be read stops the
    // call before the blend.
    if (!TWSMGetFABAttributeTag(lineBends[i], &attribute) || !ReadFab(attribute, &s.fab) ||
        TWSMGetSMID(lineBends[i], &s.id) < 0)
      return TW_E_FAIL;
  }
  if (saved.size() == 2 && !fiveEdges && saved[0].read && saved[1].read) {
    double d[2][3];
    for (int i = 0; i < 2; ++i) {
      const double *p = saved[i].points;
      const double len = std::hypot(p[3] - p[0], p[4] - p[1], p[5] - p[2]);
      for (int k = 0; k < 3; ++k) d[i][k] = len > 0 ? (p[3 + k] - p[k]) / len : 0;
    }
    // Two centre lines at right angles, such as (1, 0, 0) and (0, 1, 0) with product 0, keep the
    // corner sharp: the blend set on the edge is taken off and the call succeeds.
    if (std::fabs(TWDotProductXYZ(d[0], d[1])) < tw::kLinearTolerance) return QZ_EDGE_remove_blend(edge) == QZ_ERROR_no_errors ? 0 : TW_E_FAIL;
  }
  int blend = 0;
  const int status = TWSMBlendFlatEdge(namingOwner, namingId, body, edge, &blend);
  if (status == kWrapperRefused || status < 0 || lineBends.empty()) return status;

  // The kernel rebuilds the body for the blend: every tag taken before it is gone, so each
  // centre-line bend is found again by its sheet-metal id, and its strip gets back the centre
  // line and face-and-bend attribute it had when the blend left it without them.
  for (const Saved &s : saved) {
    TAG_LIST faces;
    if (!TWSMConvertIDtoFace(body, s.id, &faces)) return TW_E_FAIL;
    const int strip = faces.next();
    if (!strip) continue;
    int attribute = 0;
    if (!TWSMHasSMBendAttribute(strip, &attribute) && !RebuildFab(strip, s.fab)) return TW_E_FAIL;
    int face = strip;
    // The centre line goes back only if it was read before and cannot be found now, so one that
    // survived the blend is not written a second time.
    if (s.read && !TWSMFindBendCenterLineInfoFace(&face) &&
        TWSMPutBendCenterLineInfo(s.radius, s.angle, s.flatAngle, s.points, s.flag, 1, &strip) != 0)
      return TW_E_FAIL;
  }
  return 0;
}

// A failed outer completion returns at once. An inner corner whose blend fails is only noted,
// unless the wrapper refused it, so the remaining corners still get their treatment before the
// failure is reported. The error output is written only for incomplete blends or a naming status,
// so the caller must give it a starting value.
int TWSMTreatFlatCorners(int namingOwner, int body, int outerType, double outerValue, int innerType,
                         double innerValue, int featureType, int namingId, unsigned version, int *error) {
  // The completion flag is 0 for feature types 0, 32 and 37, follows the version for the flatten
  // feature (7 gives 0, 8 gives 1) and is 1 for the others. Chamfers pass 0 in any case.
  const int flag = (featureType == 0 || featureType == 32 || featureType == 37) ? 0
                   : featureType == kTWSMFlattenFeatureType                    ? (version > 7 ? 1 : 0)
                                                                               : 1;
  // A size below the linear tolerance switches its treatment off, whatever type was asked for.
  if (std::fabs(outerValue) < tw::kLinearTolerance) outerType = kTWSMOptionNone;
  if (std::fabs(innerValue) < tw::kLinearTolerance) innerType = kTWSMOptionNone;
  const auto treats = [](int type) { return type == kTWSMTreatmentRound || type == kTWSMTreatmentChamfer; };

  bool ok = false;
  const std::vector<int> edges = TWAskKernelList(QZ_BODY_ask_edges, body, &ok);
  if (!ok) return TW_E_FAIL;
  TAG_LIST outer;
  std::vector<std::array<double, 3>> innerMids;
  int status = 0;
  for (int e : edges) {
    if (!RunsAcrossThickness(e) || !IsLine(e)) continue;
    const std::vector<int> faces = Faces(e);
    double na[3], nb[3];
    if (faces.size() != 2 || !NormalsAtMidPoint(e, faces, na, nb)) continue;
    // Faces with parallel or opposite normals form no corner to treat, and the absolute value
    // catches both: products of 1 and -1 each leave 0.
    if (1 - std::fabs(TWDotProductXYZ(na, nb)) < tw::kPointTolerance) continue;
    int kind = 0;
    if (TWFindEdgeConvexity(e, &kind) != 0) return TW_E_FAIL;
    if (kind == kConvex) {
      outer.add(e);
    } else if (kind == kConcave) {
      int excluded = 0;
      status = TWSMIsEdgeExcludedFromCornerTreatment(e, &excluded);
      if (excluded) continue;
      double angle = 0;
      // Small inner blends pass over nearly straight corners. With a value of 0.0002, an edge
      // whose normals differ by 0.01 has the angle pi - 0.01 and is skipped, while a value of
      // 0.001 treats it.
      if (treats(innerType) && innerValue <= 0.0002 && TWSMGetCornerAngle(e, &angle) &&
          std::fabs(angle - kPi) <= 0.02)
        continue;
      std::array<double, 3> mid{};
      if (TWSMGetEdgeMidPoint(e, mid.data()) != 0) return TW_E_FAIL;
      innerMids.push_back(mid);
    }
  }
  int namingStatus = 0;
  const auto complete = [&](TAG_LIST *blended, int completionFlag) {
    return KrMFixBlendsAndNameRoundFaces(namingOwner, blended, body, namingId, &namingStatus, 0, 0, 0, 0, version,
                                         featureType, completionFlag, 0, 0, 0, 0);
  };
  if (treats(outerType) && outer.valid_count()) {
    TAG_LIST blended;
    const int set = SetBlend(outerType, &outer, outerValue, &blended);
    if (set < 0) return set;
    if (blended.valid_count() &&
        complete(&blended, outerType == kTWSMTreatmentChamfer ? 0 : flag) != 0)
      return TW_E_FAIL;
  }
  bool failedWithBlends = false;
  if (treats(innerType) && !innerMids.empty()) {
    std::vector<std::array<double, 3>> grouped, alone;
    // The sorting is finished before the first inner blend, because blending changes the edges and
    // vertices that the test looks at.
    for (const auto &m : innerMids) {
      const int e = EdgeAtMidPoint(body, m);
      if (!e) return TW_E_FAIL;
      (TWSMHasMoldEdgeAtBothEnds(e) ? alone : grouped).push_back(m);
    }
    // Each corner is set and completed before the next one is set, because TWSMBlendFlatEdge
    // accepts only one new face per completion.
    for (const auto &m : alone) {
      const int e = EdgeAtMidPoint(body, m);
      if (!e) return TW_E_FAIL;
      TAG_LIST one, blended;
      one.add(e);
      const int set = SetBlend(innerType, &one, innerValue, &blended);
      if (set < 0) return set;
      const int status = TWSMTreatInnerCornerAtBends(namingOwner, namingId, body, e);
      if (status == kWrapperRefused) return TW_E_FAIL;
      if (status < 0) failedWithBlends = true;
    }
    TAG_LIST rest;
    for (const auto &m : grouped) {
      const int e = EdgeAtMidPoint(body, m);
      if (!e) return TW_E_FAIL;
      rest.add(e);
    }
    if (rest.valid_count()) {
      TAG_LIST blended;
      const int set = SetBlend(innerType, &rest, innerValue, &blended);
      if (set < 0) return set;
      if (blended.valid_count() && complete(&blended, innerType == kTWSMTreatmentChamfer ? 0 : flag) != 0)
        failedWithBlends = true;
    }
  }
  if (failedWithBlends) {
    if (error) *error = kTWSMBlendsIncomplete;
    return TW_E_FAIL;
  }
  if (namingStatus && error) *error = namingStatus;
  return status;
}

// Splits the face along the straight line from vertex a to vertex b. Answers 1 only when that
// gives exactly one new edge and one new face, otherwise 0 with the outputs untouched.
int TWSMImprintLineOnFace(int face, int a, int b, int *newFace, int *newEdge) {
  double pa[3], pb[3];
  if (!newFace || !newEdge || TWGetVertexPoint(a, pa) != 0 || TWGetVertexPoint(b, pb) != 0) return 0;
  const TWVector3 along = TWPointFrom(pb) - TWPointFrom(pa);
  const double length = TWLength(along);
  // The negated form also refuses a length that is not a number, besides vertices too close
  // together to give a direction.
  if (!(length > tw::kLinearTolerance)) return 0;
  double d[3];
  TWWrite(TWUnitVector(along), d);
  CTWScratchEntity line;
  QZ_INTERVAL_t interval{};
  int curve = 0;
  if (TW_LINE_create(pa, d, &curve, &interval) != 0) return 0;
  line.Reset(curve);
  TWKernelArray<QZ_tag_t> edges, faces;
  // The direction has unit length, so the line's parameter is the distance from a, and 0 to length
  // covers just the segment: vertices 0.03 apart imprint from 0 to 0.03.
  if (QZ_FACE_imprint_curve(face, curve, 0.0, length, edges.count_out(), edges.out(), faces.count_out(), faces.out()) !=
          QZ_ERROR_no_errors ||
      edges.count() != 1 || faces.count() != 1)
    return 0;
  *newEdge = edges[0];
  *newFace = faces[0];
  return 1;
}
