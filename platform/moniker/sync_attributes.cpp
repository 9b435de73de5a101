/*
 * Tells flat, bend and side faces apart by their attributes, and cuts side faces by imprinting
 * straight lines on them. For bends, the ends of the straight edges give the points, and the line
 * from the cylinder's axis through such a point makes the cut. The body-wide split makes one cut
 * at a time and asks the kernel for the faces again before the next, since a cut changes them. The
 * dimple split joins vertices of two given lists instead. Bend-relief sizes live in an attribute
 * of their own, with one integer and two doubles.
 */
#include "moniker/sync_attributes.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"

namespace {

constexpr double kLinear = 1e-8;
// Splits add edges; a body never needs more than a few per bend, so this only stops a runaway.
constexpr int kMaxSplits = 1000;

// Takes over the kernel's array: it is freed here, so the caller must not use the pointer
// afterwards.
std::vector<int> Take(int n, QZ_tag_t *tags) {
  std::vector<int> out(tags, tags + n);
  QZ_MEMORY_free(tags);
  return out;
}

// This and the two enquiries below give an empty list on failure, so their callers see nothing to
// work on rather than an error.
std::vector<int> BodyFaces(int body) {
  int n = 0;
  QZ_tag_t *tags = nullptr;
  return QZ_BODY_ask_faces(body, &n, &tags) ? std::vector<int>() : Take(n, tags);
}

std::vector<int> FaceEdges(int face) {
  int n = 0;
  QZ_tag_t *tags = nullptr;
  return QZ_FACE_ask_edges(face, &n, &tags) ? std::vector<int>() : Take(n, tags);
}

std::vector<int> EdgeFaces(int edge) {
  int n = 0;
  QZ_tag_t *tags = nullptr;
  return QZ_EDGE_ask_faces(edge, &n, &tags) ? std::vector<int>() : Take(n, tags);
}

int ClassOf(int entity) {
  QZ_class_t k = 0;
  return QZ_ENTITY_ask_class(entity, &k) ? 0 : k;
}

// 0 stands for a failed enquiry, which the callers' comparisons with a given class treat as no
// match.
int SurfaceClass(int face) {
  QZ_tag_t surf = 0;
  return QZ_FACE_ask_surf(face, &surf) || !surf ? 0 : ClassOf(surf);
}

bool IsLinear(int edge) {
  QZ_tag_t curve = 0;
  return QZ_EDGE_ask_curve(edge, &curve) == 0 && curve && ClassOf(curve) == QZ_CLASS_line;
}

int ReliefDef() {
  // The order fixes the field numbers used below: 0 holds the relief kind, 1 the width and depth.
  static const int kFields[] = {QZ_ATTRIB_field_integer_c, QZ_ATTRIB_field_double_c};
  return TWFindOrCreateAttributeDef("Tinsmith/BendRelief", QZ_ATTDEF_class_01_c, 2, kFields);
}

bool IsFlatFace(int face) { return TWSMHasSMFaceAttribute(face, nullptr) != 0; }
bool IsBendFace(int face) { return TWSMHasSMBendAttribute(face, nullptr) != 0; }

// The faces across the face's edges.
std::vector<int> Neighbours(int face) {
  // Two faces can share several edges, so a neighbour is listed only the first time it is met.
  std::vector<int> out;
  for (int e : FaceEdges(face))
    for (int f : EdgeFaces(e))
      if (f != face && std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
  return out;
}

bool HasVertex(int face, int vertex) {
  int n = 0;
  QZ_tag_t *tags = nullptr;
  if (QZ_FACE_ask_vertices(face, &n, &tags)) return false;
  const std::vector<int> vertices = Take(n, tags);
  return std::find(vertices.begin(), vertices.end(), vertex) != vertices.end();
}

bool VertexPoint(int vertex, double out[3]) {
  QZ_tag_t point = 0;
  QZ_POINT_sf_t sf{};
  if (QZ_VERTEX_ask_point(vertex, &point) || !point || QZ_POINT_ask(point, &sf)) return false;
  std::copy(sf.position.coord, sf.position.coord + 3, out);
  return true;
}

// Imprints on the face the radial segment of the cylinder through p, from radius r - t (not
// below the axis) to r + t; the piece inside the face is the cut across the thickness.
// true when the face was split; a failure leaves its kernel code in *error.
bool SplitAtVertex(int face, const QZ_CYL_sf_t &cyl, double thickness, const double p[3], int *error,
                   TAG_LIST *newEdges = nullptr) {
  const double *o = cyl.basis_set.location.coord, *a = cyl.basis_set.axis.coord;
  double along = 0.0;
  // Projects p on the axis, whose direction must have length 1 for this to hold. With the z axis
  // through the origin and p = (3, 4, 7), along is 7, foot (0, 0, 7), len 5 and u (0.6, 0.8, 0).
  for (int i = 0; i < 3; ++i) along += (p[i] - o[i]) * a[i];
  double foot[3], u[3], len = 0.0;
  for (int i = 0; i < 3; ++i) {
    foot[i] = o[i] + along * a[i];
    u[i] = p[i] - foot[i];
    len += u[i] * u[i];
  }
  len = std::sqrt(len);
  // A point on the axis has no radial direction, and the division below would be by zero.
  if (len <= kLinear) return false;
  for (double &c : u) c /= len;
  QZ_LINE_sf_t line{};
  std::copy(foot, foot + 3, line.basis_set.location.coord);
  std::copy(u, u + 3, line.basis_set.axis.coord);
  QZ_tag_t curve = 0;
  int err = QZ_LINE_create(&line, &curve);
  if (err) {
    *error = err;
    return false;
  }
  int nEdges = 0, nFaces = 0;
  QZ_tag_t *edges = nullptr, *faces = nullptr;
  // The line starts at the axis with a unit direction, so its parameter is the radius. With len 5
  // and thickness 2 the range is 3 to 7, which covers the sheet whether p lies on its inner or
  // outer side; with len 1 it starts at 0, not -1.
  err = QZ_FACE_imprint_curve(face, curve, std::max(0.0, len - thickness), len + thickness, &nEdges, &edges, &nFaces,
                              &faces);
  if (err == 0 && newEdges)
    for (int i = 0; i < nEdges; ++i) newEdges->add(edges[i]);
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(faces);
  // The line only guides the imprint, so it is deleted whether or not the face was cut.
  QZ_ENTITY_delete(1, &curve);
  // A line that misses the face counts as no split rather than as a failure.
  if (err != QZ_ERROR_missed_face) *error = err;
  // An imprint without a new face must not count as a split: SplitOne would report progress on a
  // body whose faces are still the same, and its caller would repeat the same cut until the cap.
  return err == 0 && nFaces > 0;
}

// One split of a thickness face that borders the bend and a flat at an end of one of the bend's
// tangent lines: true when one was made; a failure leaves its kernel code in *error.
bool SplitOne(int body, double thickness, int *error) {
  const std::vector<int> faces = BodyFaces(body);
  for (int bend : faces) {
    if (!IsBendFace(bend) || SurfaceClass(bend) != QZ_CLASS_cyl) continue;
    QZ_tag_t surf = 0;
    QZ_CYL_sf_t cyl{};
    if (QZ_FACE_ask_surf(bend, &surf) || QZ_CYL_ask(surf, &cyl)) continue;
    for (int edge : FaceEdges(bend)) {
      // Only straight edges can be tangent lines; the curved edges of the bend are skipped.
      if (!IsLinear(edge)) continue;
      QZ_tag_t ends[2] = {0, 0};
      if (QZ_EDGE_ask_vertices(edge, ends)) continue;
      for (int v : ends) {
        double p[3];
        if (!v || !VertexPoint(v, p)) continue;
        for (int side : faces) {
          if (!TWSMIsThicknessFace(side) || SurfaceClass(side) != QZ_CLASS_plane || !HasVertex(side, v)) continue;
          const std::vector<int> around = Neighbours(side);
          const bool touchesBend = std::find(around.begin(), around.end(), bend) != around.end();
          // A side face that borders only the bend, or only flats, needs no cut here.
          if (!touchesBend || std::none_of(around.begin(), around.end(), IsFlatFace)) continue;
          // The face list is out of date after a cut, so the search stops at the first one. A
          // failure returns false with *error set; a candidate that simply did not split lets the
          // search go on.
          if (SplitAtVertex(side, cyl, thickness, p, error) || *error) return !*error;
        }
      }
    }
  }
  return false;
}

}  // namespace

int TWSMGetBaseTmat(int face, TWTmat *tmat) { return TWSMGetSMTmat(face, tmat); }

int TWSMBendPostBendReliefAttribute(int face, int kind, double width, double depth) {
  const int def = ReliefDef();
  if (!face || !def) return 0;
  QZ_tag_t old = 0;
  // The old attribute goes first because the reader takes the first one it finds and would
  // otherwise meet the old values.
  if (QZ_ENTITY_ask_first_attrib(face, def, &old) == 0 && old) QZ_ENTITY_delete(1, &old);
  QZ_tag_t attrib = 0;
  if (QZ_ATTRIB_create_empty(face, def, &attrib)) return 0;
  const double sizes[2] = {width, depth};
  if (QZ_ATTRIB_set_ints(attrib, 0, 1, &kind) || QZ_ATTRIB_set_doubles(attrib, 1, 2, sizes)) {
    // Without this, a later read could find an attribute with only part of its values.
    QZ_ENTITY_delete(1, &attrib);
    return 0;
  }
  return 1;
}

int TWSMBendHasBendReliefAttribute(int face, int *kind, double *width, double *depth) {
  const int def = ReliefDef();
  QZ_tag_t attrib = 0;
  if (!face || !def || QZ_ENTITY_ask_first_attrib(face, def, &attrib) || !attrib) return 0;
  int nInts = 0, nDoubles = 0;
  int *ints = nullptr;
  double *doubles = nullptr;
  // Both fields must be read and have the expected lengths before any output is written, so the
  // caller gets all the values or none. Outputs passed as null are skipped.
  const bool ok = QZ_ATTRIB_ask_ints(attrib, 0, &nInts, &ints) == 0 &&
                  QZ_ATTRIB_ask_doubles(attrib, 1, &nDoubles, &doubles) == 0 && nInts == 1 && nDoubles == 2;
  if (ok) {
    if (kind) *kind = ints[0];
    if (width) *width = doubles[0];
    if (depth) *depth = doubles[1];
  }
  QZ_MEMORY_free(ints);
  QZ_MEMORY_free(doubles);
  return ok ? 1 : 0;
}

bool TWSMIsThicknessFace(int face) { return face && !IsFlatFace(face) && !IsBendFace(face); }

bool TWSMIsLinearThicknessFace(int face) {
  if (!TWSMIsThicknessFace(face)) return false;
  const std::vector<int> edges = FaceEdges(face);
  // all_of is true for an empty list, so without the first test a face with no edges, or one whose
  // enquiry failed, would pass as linear.
  return !edges.empty() && std::all_of(edges.begin(), edges.end(), IsLinear);
}

bool TWSMIsBendThicknessFace(int face) {
  if (!TWSMIsThicknessFace(face)) return false;
  const std::vector<int> around = Neighbours(face);
  return std::any_of(around.begin(), around.end(), IsBendFace);
}

int TWSMSyncSplitBendThicknessFaces(int body, double thickness, TAG_LIST *) {
  int error = 0;
  // One pass makes at most one cut: a body with four places to cut takes four passes and a fifth
  // that finds none. SplitOne also returns false on failure, and error tells the two endings
  // apart.
  for (int i = 0; i < kMaxSplits; ++i)
    if (!SplitOne(body, thickness, &error)) break;
  return error;
}

int TWSMSyncSplitSpecifiedThicknessFaceOnly(int bend, int face, double thickness, int, TAG_LIST *newEdges) {
  QZ_tag_t surf = 0;
  QZ_CYL_sf_t cyl{};
  // The class is tested before QZ_CYL_ask, which reads a cylinder. Failed enquiries are reported
  // as a wrong class too.
  if (!IsBendFace(bend) || QZ_FACE_ask_surf(bend, &surf) || SurfaceClass(bend) != QZ_CLASS_cyl || QZ_CYL_ask(surf, &cyl))
    return QZ_ERROR_wrong_class;
  int error = 0;
  for (int edge : FaceEdges(bend)) {
    QZ_tag_t ends[2] = {0, 0};
    if (!IsLinear(edge) || QZ_EDGE_ask_vertices(edge, ends)) continue;
    for (int v : ends) {
      double p[3];
      // The face changes with each split; the vertex stays on one of its pieces.
      if (v && HasVertex(face, v) && VertexPoint(v, p)) (void)SplitAtVertex(face, cyl, thickness, p, &error, newEdges);
      if (error) return error;
    }
  }
  return 0;
}

int TWSMSyncSplitDimpleThicknessFace(TAG_LIST *layer1Vertices, TAG_LIST *layer2Vertices, TAG_LIST *newFaces) {
  if (!layer1Vertices || !layer2Vertices || !newFaces) return QZ_ERROR_bad_argument;
  for (int a : layer1Vertices->to_vector()) {
    double pa[3];
    if (!a || !VertexPoint(a, pa)) continue;
    // The nearest layer-2 vertex that shares a thickness face with it, not already joined by an edge.
    int face = 0;
    double best = 0.0, pb[3] = {0, 0, 0};
    for (int b : layer2Vertices->to_vector()) {
      double q[3];
      if (!b || !VertexPoint(b, q)) continue;
      int shared = 0;
      int n = 0;
      QZ_tag_t *faces = nullptr;
      // Asked again for each pair, so faces made by cuts for earlier layer-1 vertices are seen.
      if (QZ_VERTEX_ask_faces(a, &n, &faces)) continue;
      for (int f : Take(n, faces))
        if (TWSMIsThicknessFace(f) && HasVertex(f, b)) shared = f;
      const double d = std::sqrt((q[0] - pa[0]) * (q[0] - pa[0]) + (q[1] - pa[1]) * (q[1] - pa[1]) +
                                 (q[2] - pa[2]) * (q[2] - pa[2]));
      // A distance near zero would give the line no direction. The test on face lets the first
      // candidate in while best is still 0; at equal distance the earlier vertex is kept.
      if (!shared || d <= kLinear || (face && d >= best)) continue;
      face = shared, best = d;
      std::copy(q, q + 3, pb);
    }
    if (!face) continue;
    QZ_LINE_sf_t line{};
    std::copy(pa, pa + 3, line.basis_set.location.coord);
    // Dividing by the distance makes the parameter a length, so the range 0 to best runs exactly
    // from pa to pb. From (0, 0, 0) to (0, 3, 4), best is 5 and the direction (0, 0.6, 0.8).
    for (int i = 0; i < 3; ++i) line.basis_set.axis.coord[i] = (pb[i] - pa[i]) / best;
    QZ_tag_t curve = 0;
    int err = QZ_LINE_create(&line, &curve);
    if (err) return err;
    int nEdges = 0, nFaces = 0;
    QZ_tag_t *edges = nullptr, *faces = nullptr;
    err = QZ_FACE_imprint_curve(face, curve, 0.0, best, &nEdges, &edges, &nFaces, &faces);
    QZ_ENTITY_delete(1, &curve);
    if (err == 0 && nFaces > 0) {
      // The split face keeps its tag for one of the pieces, so it is added beside the new faces.
      newFaces->add(face);
      for (int i = 0; i < nFaces; ++i) newFaces->add(faces[i]);
    }
    QZ_MEMORY_free(edges);
    QZ_MEMORY_free(faces);
    // Checked after both arrays are freed; a missed face just moves on to the next vertex.
    if (err && err != QZ_ERROR_missed_face) return err;
  }
  return 0;
}
