#include "flange/relief_slab.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "kernelaccess/attribute_copy.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/library_shortcuts.h"
#include "kernelaccess/scoped_kernel_state.h"

namespace {

struct PlanarFaces {
  std::vector<int> faces;
  std::vector<TWPlane> planes;  // outward
};

// Every face of the body with its outward plane; false when one is not planar.
bool ReadPlanarFaces(int body, PlanarFaces *out) {
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(body, &n, faces.out()) || n == 0) return false;
  for (int i = 0; i < n; ++i) {
    TWPlane plane;
    if (!TWGetOrientedFacePlane(faces[i], &plane)) return false;
    out->faces.push_back(faces[i]);
    out->planes.push_back(plane);
  }
  return true;
}

bool ReadPoints(QZ_error_t (*ask)(QZ_tag_t, int *, QZ_tag_t **), int entity, std::vector<TWPoint3> *out) {
  int n = 0;
  TWKernelArray<QZ_tag_t> vertices;
  if (ask(entity, &n, vertices.out())) return false;
  for (int i = 0; i < n; ++i) {
    double p[3];
    if (TWGetVertexPoint(vertices[i], p)) return false;
    out->push_back(TWPoint3{p[0], p[1], p[2]});
  }
  return true;
}

double Level(const TWPoint3 &p, const TWVector3 &d) { return p.x * d.x + p.y * d.y + p.z * d.z; }

TWVector3 Normal(const TWPlane &plane) { return TWVector3{plane.normal.x, plane.normal.y, plane.normal.z}; }

// Inside or on every face plane of a convex body.
bool Within(const PlanarFaces &convex, const TWPoint3 &p) {
  return std::all_of(convex.planes.begin(), convex.planes.end(), [&](const TWPlane &plane) {
    return Level(p, Normal(plane)) - Level(plane.point, Normal(plane)) <= tw::kCoincidenceTolerance;
  });
}

// How far along d the end face must move for the tool's slab, 0 when the tool takes none.
double SlabDepth(const PlanarFaces &plate, size_t end, const std::vector<TWPoint3> &platePoints,
                 const PlanarFaces &tool, const std::vector<TWPoint3> &toolPoints) {
  const TWVector3 d = -1.0 * Normal(plate.planes[end]);
  int opposite = -1;
  for (size_t k = 0; k < plate.planes.size(); ++k) {
    if (k == end) continue;
    const double c = TWDot(Normal(plate.planes[k]), d);
    if (std::fabs(c) <= tw::kDotTolerance) continue;  // a side along d
    if (c < 1 - tw::kDotTolerance || opposite >= 0) return 0;
    opposite = static_cast<int>(k);
  }
  if (opposite < 0) return 0;
  const double f = Level(plate.planes[end].point, d), g = Level(plate.planes[opposite].point, d);
  // A right prism: every corner at one end or the other, the sides running the whole length.
  for (const TWPoint3 &p : platePoints)
    if (std::fabs(Level(p, d) - f) > tw::kCoincidenceTolerance && std::fabs(Level(p, d) - g) > tw::kCoincidenceTolerance)
      return 0;
  double top = -HUGE_VAL;
  for (const TWPoint3 &p : toolPoints) top = std::max(top, Level(p, d));
  if (!(top > f + tw::kCoincidenceTolerance && top < g - tw::kCoincidenceTolerance)) return 0;
  bool flatTop = false;
  for (const TWPlane &plane : tool.planes)
    flatTop = flatTop || (TWDot(Normal(plane), d) >= 1 - tw::kDotTolerance &&
                          std::fabs(Level(plane.point, d) - top) <= tw::kCoincidenceTolerance);
  if (!flatTop) return 0;
  // The end face's corners and the same raised to the top lie in the tool: being convex, it
  // holds the whole slab between them.
  std::vector<TWPoint3> corners;
  if (!ReadPoints(QZ_FACE_ask_vertices, plate.faces[end], &corners) || corners.empty()) return 0;
  for (const TWPoint3 &p : corners)
    if (!Within(tool, p) || !Within(tool, p + (top - f) * d)) return 0;
  return top - f;
}

// The end points of an edge.
bool EdgeEnds(int edge, TWPoint3 *a, TWPoint3 *b) {
  double p[3], q[3];
  if (!TW_EDGE_ask_end_points(edge, p, q)) return false;
  *a = TWPointFrom(p);
  *b = TWPointFrom(q);
  return true;
}

// The subtraction leaves the tool's face on top of the slab as the plate's new end, with the tool's
// edges round it: the moved end face and its edges take their attributes, in place of their own.
bool TakeToolsEndFace(int moved, const PlanarFaces &tool, const TWVector3 &d, double level) {
  int top = 0;
  for (size_t k = 0; k < tool.faces.size(); ++k)
    if (TWDot(Normal(tool.planes[k]), d) >= 1 - tw::kDotTolerance &&
        std::fabs(Level(tool.planes[k].point, d) - level) <= tw::kCoincidenceTolerance)
      top = tool.faces[k];
  if (!top) return false;
  if (QZ_ENTITY_delete_attribs(moved, 0, nullptr) != QZ_ERROR_no_errors || TWCopyAttributes(top, moved) != 0)
    return false;
  TWKernelArray<QZ_tag_t> mine, theirs;
  if (QZ_FACE_ask_edges(moved, mine.count_out(), mine.out()) != QZ_ERROR_no_errors ||
      QZ_FACE_ask_edges(top, theirs.count_out(), theirs.out()) != QZ_ERROR_no_errors)
    return false;
  for (QZ_tag_t e : mine) {
    TWPoint3 a, b;
    if (!EdgeEnds(e, &a, &b) || QZ_ENTITY_delete_attribs(e, 0, nullptr) != QZ_ERROR_no_errors) return false;
    for (QZ_tag_t t : theirs) {
      TWPoint3 c, f;
      if (!EdgeEnds(t, &c, &f)) return false;
      const double reach = tw::kCoincidenceTolerance;
      if ((TWDistance(a, c) <= reach && TWDistance(b, f) <= reach) ||
          (TWDistance(a, f) <= reach && TWDistance(b, c) <= reach)) {
        if (TWCopyAttributes(t, e) != 0) return false;
        break;
      }
    }
  }
  return true;
}

}  // namespace

int TWSMCutEndSlabByMovingFace(int plate, int tool) {
  if (!TWLibraryShortcutsOn() || !plate || !tool) return 0;
  PlanarFaces plateFaces, toolFaces;
  std::vector<TWPoint3> platePoints, toolPoints;
  if (!ReadPlanarFaces(plate, &plateFaces) || !ReadPlanarFaces(tool, &toolFaces) ||
      !ReadPoints(QZ_BODY_ask_vertices, plate, &platePoints) || !ReadPoints(QZ_BODY_ask_vertices, tool, &toolPoints))
    return 0;
  for (const TWPoint3 &p : toolPoints)
    if (!Within(toolFaces, p)) return 0;  // not convex
  for (size_t end = 0; end < plateFaces.faces.size(); ++end) {
    const double depth = SlabDepth(plateFaces, end, platePoints, toolFaces, toolPoints);
    if (depth <= 0) continue;
    const TWVector3 d = -1.0 * Normal(plateFaces.planes[end]);
    const QZ_VECTOR_t shift{{depth * d.x, depth * d.y, depth * d.z}};
    CTWScratchEntity transf;
    if (QZ_TRANSF_create_translation(&shift, transf.Out())) return 0;
    // A right prism whose end face moves along its sides, short of the far end, stays a right
    // prism: no face can come to clash with another, so the move needs no face-face check.
    QZ_FACE_transform_o_t options{};
    options.o_t_version = 5;
    options.check_fa_fa = QZ_check_fa_fa_no_c;
    CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
    const QZ_tag_t face = plateFaces.faces[end], by = transf.Get();
    if (TW_QZ_FACE_transform_2(1, &face, &by, tw::kLinearTolerance, &options, nullptr, results.Out()) ||
        (results->status != QZ_local_status_ok_c && results->status != QZ_local_status_nocheck_c))
      return 0;
    if (!TakeToolsEndFace(face, toolFaces, d, depth + Level(plateFaces.planes[end].point, d))) return -1;
    TWDeleteScratch(tool);
    TWNoteLibraryShortcutTaken(TWLibraryShortcut::ReliefSlabAsFaceMove);
    return 1;
  }
  return 0;
}
