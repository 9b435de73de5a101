#include "kernelaccess/face_coincidence.h"

#include <algorithm>
#include <cmath>

#include "base/tw_vectors.h"
#include "kernelaccess/library_shortcuts.h"
#include "math/tolerances.h"

namespace {

// Within this reach the kernel's answer for surfaces that cross is the one the surfaces give: a
// wider reach may take nearly touching faces for one, which only the kernel can tell.
constexpr double kWidestReach = tw::kPointTolerance;

enum class Kind { Plane, Curved, Other };

// The surface kind of a face and, for a plane, its unit normal; false when it cannot be read.
bool ReadSurface(int face, Kind *kind, TWVector3 *normal) {
  QZ_tag_t surface = 0;
  QZ_class_t klass = 0;
  if (QZ_FACE_ask_surf(face, &surface) != QZ_ERROR_no_errors || !surface ||
      QZ_ENTITY_ask_class(surface, &klass) != QZ_ERROR_no_errors)
    return false;
  switch (klass) {
    case QZ_CLASS_plane: {
      QZ_PLANE_sf_t plane{};
      if (QZ_PLANE_ask(surface, &plane) != QZ_ERROR_no_errors) return false;
      *normal = TWVectorFrom(plane.basis_set.axis);
      *kind = Kind::Plane;
      return true;
    }
    case QZ_CLASS_cyl:
    case QZ_CLASS_cone:
    case QZ_CLASS_sphere:
    case QZ_CLASS_torus:
      *kind = Kind::Curved;
      return true;
    default:
      *kind = Kind::Other;
      return true;
  }
}

// True when the boxes of two faces lying in parallel planes of normal n overlap along some axis
// by so little that a common area could only be a strip no wider than the reach, which the kernel
// does not count as shared. Along an axis the planes lean to, a gap between them within the reach
// shifts one box against the other: that much is taken off what the overlap may be (along the
// normal itself it must be a gap wider than the reach).
bool BoxesOnlyMeet(int faceA, int faceB, const TWVector3 &n, double tolerance) {
  QZ_BOX_t a{}, b{};
  if (QZ_TOPOL_find_box(faceA, &a) != QZ_ERROR_no_errors || QZ_TOPOL_find_box(faceB, &b) != QZ_ERROR_no_errors)
    return false;
  const double along[3] = {n.x, n.y, n.z};  // the normal's part along each of the box's axes
  for (int k = 0; k < 3; ++k) {
    const double overlap = std::min(a.coord[k + 3], b.coord[k + 3]) - std::max(a.coord[k], b.coord[k]);
    const double leanAllowance = std::sqrt(std::max(0.0, 1 - along[k] * along[k])) - std::fabs(along[k]);
    if (overlap <= tolerance * leanAllowance) return true;
  }
  return false;
}

// True when the two faces cannot share an area: from their surfaces, or for faces in parallel
// planes (beside each other in one plane, mostly) from their boxes.
bool SurelyApart(int faceA, int faceB, double tolerance) {
  Kind ka = Kind::Other, kb = Kind::Other;
  TWVector3 na{0, 0, 0}, nb{0, 0, 0};
  if (!ReadSurface(faceA, &ka, &na) || !ReadSurface(faceB, &kb, &nb)) return false;
  if (ka == Kind::Plane && kb == Kind::Plane) {
    const double dot = TWDot(na, nb);
    return 1 - std::fabs(dot) > tw::kDotTolerance  // not parallel: they meet along a line
           || BoxesOnlyMeet(faceA, faceB, na, tolerance);
  }
  return (ka == Kind::Plane && kb == Kind::Curved) || (ka == Kind::Curved && kb == Kind::Plane);
}

}  // namespace

int TWFaceCoincidence(int faceA, int faceB, double tolerance, const QZ_FACE_is_coincident_o_t *options, int *result) {
  if (!result) return QZ_ERROR_bad_argument;
  if (TWLibraryShortcutsOn() && tolerance <= kWidestReach && faceA && faceB && faceA != faceB && SurelyApart(faceA, faceB, tolerance)) {
    *result = QZ_FACE_coi_no_c;
    TWNoteLibraryShortcutTaken(TWLibraryShortcut::FaceCoincidence);
    return QZ_ERROR_no_errors;
  }
  return QZ_FACE_is_coincident(faceA, faceB, tolerance, options, result);
}
