#include "kernelaccess/face_reach.h"

#include <qz/qz.h>

#include <cmath>

#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "kernelaccess/library_shortcuts.h"

namespace {

// Reaches up to this are told by the sketches: wider ones are the kernel's to measure.
constexpr double kWidestReach = 1e-3;

// True when no point of face b comes within the reach of plane a (nor, then, of any face on it).
// Every point of b lies in its box's sphere; with the normals turned against each other a point
// of b stands off plane a by the gap at the sphere's centre, measured across b's own plane, give
// or take the normals' misfit times the radius. Twice the reach stands in for rounding.
bool PlanesKeepApart(const TWFaceReachSketch &a, const TWFaceReachSketch &b, double reach) {
  const TWVector3 na = TWAsVector(a.plane.normal);
  TWVector3 nb = TWAsVector(b.plane.normal);
  if (TWDot(na, nb) > 0) nb = -1.0 * nb;
  const double gap = TWDot(na, b.centre - a.plane.point) - TWDot(nb, b.plane.point - b.centre);
  return std::fabs(gap) - TWLength(na + nb) * b.radius > 2 * reach;
}

// True when a vertex of one face stands closer than the reach to a vertex of the other.
bool ShareACorner(const TWFaceReachSketch &a, const TWFaceReachSketch &b, double reach) {
  for (const TWPoint3 &p : a.corners)
    for (const TWPoint3 &q : b.corners)
      if (TWDistance(p, q) < reach) return true;
  return false;
}

}  // namespace

TWFaceReachSketch TWSketchFaceForReach(int face) {
  TWFaceReachSketch out;
  out.face = face;
  QZ_BOX_t box{};
  if (!TWGetFacePlane(face, &out.plane) || QZ_TOPOL_find_box(face, &box) != QZ_ERROR_no_errors) return out;
  const TWPoint3 low{box.coord[0], box.coord[1], box.coord[2]}, high{box.coord[3], box.coord[4], box.coord[5]};
  out.centre = TWPoint3{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
  out.radius = TWDistance(low, high) / 2;
  TWKernelArray<QZ_tag_t> vertices;
  if (QZ_FACE_ask_vertices(face, vertices.count_out(), vertices.out()) != QZ_ERROR_no_errors) return out;
  for (QZ_tag_t v : vertices) {
    double p[3];
    if (TWGetVertexPoint(v, p) != 0) return out;
    out.corners.push_back(TWPoint3{p[0], p[1], p[2]});
  }
  out.read = true;
  return out;
}

bool TWFacesWithinReach(const TWFaceReachSketch &a, const TWFaceReachSketch &b, double reach) {
  if (TWLibraryShortcutsOn() && a.read && b.read && reach > 0 && reach <= kWidestReach) {
    if (PlanesKeepApart(a, b, reach)) {
      TWNoteLibraryShortcutTaken(TWLibraryShortcut::FaceReach);
      return false;
    }
    if (ShareACorner(a, b, reach)) {
      TWNoteLibraryShortcutTaken(TWLibraryShortcut::FaceReach);
      return true;
    }
  }
  QZ_range_r_t r{};
  return QZ_TOPOL_range(a.face, b.face, nullptr, &r) == QZ_ERROR_no_errors && r.result == QZ_range_result_found_c &&
         r.distance < reach;
}
