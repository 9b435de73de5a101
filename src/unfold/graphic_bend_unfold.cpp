/*
 * Moves the markings of a bend face into the flat along with the face. Attribute positions and
 * added points are read from the kernel, sent one by one through a shared single-point routine and
 * written back. That routine carries a point into the development frame, develops it by the rule
 * for the surface class and carries it back. The combined entry point makes both transforms first,
 * then handles the attributes before the added points.
 */
#include "unfold/graphic_bend_unfold.h"

#include <qz/qz.h>

#include <cstdlib>
#include <vector>


#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/layer_edge_geometry.h"
#include "kernelaccess/face_normals.h"
#include "moniker/added_geometry.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/cone_development.h"
#include "unfold/developed_edge_curves.h"
#include "unfold/kernel_transform.h"

namespace {

constexpr int kGraphicBendPoints = 2;  // field of the line end points

// Hands the code back unchanged, so a call site can trace and return in one expression; 0 is not
// traced.
int Trace(int code, const char *function) {
  if (code) TWTraceError(0, 0, code, nullptr, __FILE__, __LINE__, function);
  return code;
}

// The face's distance to the neutral layer of the sheet.
double NeutralOffset(int face, double K, double T) {
  int props = 0;
  // A face whose properties cannot be read counts as an outer face.
  (void)TWSMGetSMProps(face, &props);
  // With K = 0.4 and T = 2, a face with the bit gives 0.8 and one without it gives 1.2. The two
  // add up to T, so both sides of the sheet reach the same layer.
  return props & 0x02 ? K * T : T - K * T;
}

bool SurfaceClass(int face, int *klass) {
  int surface = 0;
  QZ_class_t c = 0;
  if (QZ_FACE_ask_surf(face, &surface) || QZ_ENTITY_ask_class(surface, &c)) return false;
  *klass = c;
  return true;
}

// The added geometry of a face: five arrays of the C runtime, released on every path.
struct AddedGeometry {
  // The pointers start null and free ignores null, so the destructor also holds when the filling
  // call fails early. A copy of this struct would free the same arrays twice, so it must stay a
  // single local.
  int *sources = nullptr, *inputFaces = nullptr, *geometries = nullptr, *layers = nullptr;
  double *intervals = nullptr;
  int count = 0;
  ~AddedGeometry() {
    std::free(sources);
    std::free(inputFaces);
    std::free(geometries);
    std::free(intervals);
    std::free(layers);
  }
};

}  // namespace

int TWSMUnfoldGraphicBendVector(const double *axisDirection, int face, int surfaceClass, double K, double T, double d,
                                double e, const double *axisPoint, double alpha, int toLocal, int toGlobal,
                                const TWFrameSequence *frames, double g, double position[3]) {
  static const char kName[] = "TWSMUnfoldGraphicBendVector";
  if (surfaceClass == QZ_CLASS_plane) return 0;
  const bool cylinder = surfaceClass == QZ_CLASS_cyl;
  const bool cone = surfaceClass == QZ_CLASS_cone;
  // An input missing for the chosen rule counts as a point that cannot be placed, not as an error:
  // a cone needs both axis arguments, and a surface that is neither cylinder nor cone needs the
  // frames.
  if (cone && (!axisPoint || !axisDirection)) return 0;
  if (!cylinder && !cone && !frames) return 0;

  // The work is done on a copy; position is written only after the last kernel call has succeeded,
  // so each earlier return leaves it untouched.
  QZ_VECTOR_t p{{position[0], position[1], position[2]}};
  if (!cylinder && !cone) {
    double n[3];
    if (const int err = TWGetFaceNormalAtPosition(face, position, n)) return Trace(err, kName);
    // Slides the point against the face normal by g onto the neutral layer, where the frame
    // sequence applies. With g = 0.8 and normal (0, 0, 1), a z of 5 becomes 4.2. The other two
    // rules skip this: the cylinder measures on radius e, and the cone routine takes T and K
    // itself.
    for (int k = 0; k < 3; ++k) p.coord[k] -= g * n[k];
  }
  QZ_VECTOR_t local, developed, global;
  if (const int err = QZ_VECTOR_transform(&p, toLocal, &local)) return Trace(err, kName);
  if (cylinder) {
    TWPoint3 flat;
    if (!TWSMComputeAngleOfPointAboutAxis(local.coord[0], local.coord[1], local.coord[2], d, e, &flat)) return 0;
    developed = QZ_VECTOR_t{{flat.x, flat.y, flat.z}};
  } else if (cone) {
    TWPoint3 flat{};
    if (!TWSMUnfoldConeBendPoint(TWPointFrom(local), TWPointFrom(axisPoint), TWVectorFrom(axisDirection), alpha, T, K,
                                 &flat))
      return 0;
    developed = TWToKernel(flat);
  } else if (!TWSMDevelopPointByFrameSequence(local.coord, frames, developed.coord)) {
    return 0;
  }
  if (const int err = QZ_VECTOR_transform(&developed, toGlobal, &global)) return Trace(err, kName);
  for (int k = 0; k < 3; ++k) position[k] = global.coord[k];
  return 0;
}

int TWSMUnfoldGraphicBendAttributes(int face, double K, double T, double d, double e, const double *axisPoint,
                                    const double *axisDirection, double alpha, int toLocal, int toGlobal,
                                    const TWFrameSequence *frames) {
  static const char kName[] = "TWSMUnfoldGraphicBendAttributes";
  int def = 0, klass = 0;
  if (const int err = KrMGetGraphicBendAttributeDef(&def)) return Trace(err, kName);
  if (!SurfaceClass(face, &klass)) return Trace(TW_E_FAIL, kName);
  int owner = face, n = 0;
  TWKernelArray<int> attributes;
  if (const int err = QZ_ENTITY_ask_attribs(face, def, &n, attributes.out())) return Trace(err, kName);
  if (n == 0) {
    // A face without attributes of its own uses those of its counterpart on the other layer.
    // Finding no counterpart, or none there either, is success: there is nothing to develop.
    int twin = 0;
    if (TWSMFindCorrespondingFaceOnOtherLayer(face, &twin) < 0 || !twin) return 0;
    if (QZ_ENTITY_ask_attribs(twin, def, &n, attributes.out()) || n == 0) return 0;
    owner = twin;
  }
  // The offset and the normals come from the face that holds the attributes, while the surface
  // class stays the one read from the given face.
  const double g = NeutralOffset(owner, K, T);
  for (int i = 0; i < n; ++i) {
    int count = 0;
    TWKernelArray<QZ_VECTOR_t> points;
    if (const int err = QZ_ATTRIB_ask_vectors(attributes[i], kGraphicBendPoints, &count, points.out()))
      return Trace(err, kName);
    // The points are developed in the fetched array and the whole field is written back at once. A
    // failure partway leaves this attribute as it was, but attributes earlier in the loop keep
    // their developed points.
    for (int k = 0; k < count; ++k)
      if (const int err = TWSMUnfoldGraphicBendVector(axisDirection, owner, klass, K, T, d, e, axisPoint, alpha,
                                                      toLocal, toGlobal, frames, g, points[k].coord))
        return Trace(err, kName);
    if (const int err = QZ_ATTRIB_set_vectors(attributes[i], kGraphicBendPoints, count, points.get()))
      return Trace(err, kName);
  }
  return 0;
}

int TWSMUnfoldAddedGeometryPoints(int face, double K, double T, double d, double e, const double *axisPoint,
                                  const double *axisDirection, double alpha, int toLocal, int toGlobal,
                                  const TWFrameSequence *frames) {
  static const char kName[] = "TWSMUnfoldAddedGeometryPoints";
  int klass = 0, props = 0;
  if (!SurfaceClass(face, &klass)) return Trace(TW_E_FAIL, kName);
  // NeutralOffset would take an unreadable face for an outer one, so the properties are checked
  // here before anything is created.
  if (TWSMGetSMProps(face, &props) < 0) return TW_E_FAIL;
  const double g = NeutralOffset(face, K, T);
  AddedGeometry added;
  if (const int err = KrMGetAddedGeometry(face, &added.sources, &added.inputFaces, &added.geometries,
                                          &added.intervals, &added.layers, &added.count))
    return Trace(err, kName);

  // Every new point exists before the geometry is updated, and the old points go only after the
  // update: a failure on the way deletes the new points and leaves the face as it was.
  std::vector<int> fresh(added.geometries, added.geometries + added.count);
  // fresh starts as a copy of the geometry list, so entries that are not points map to themselves;
  // made and old grow in step. If the list is {7, 8}, only 8 is a point and its replacement is 20,
  // then fresh is {7, 20}, made {20} and old {8}.
  std::vector<int> made, old;
  const auto fail = [&](int code) {
    TWDeleteScratch(static_cast<int>(made.size()), made.data());
    return Trace(code, kName);
  };
  for (int i = 0; i < added.count; ++i) {
    QZ_class_t c = 0;
    if (const int err = QZ_ENTITY_ask_class(added.geometries[i], &c)) return fail(err);
    if (c != QZ_CLASS_point) continue;
    QZ_POINT_sf_t sf;
    if (const int err = QZ_POINT_ask(added.geometries[i], &sf)) return fail(err);
    // A point that cannot be developed keeps its coordinates in sf and still counts as success, so
    // it is replaced by a new point at the same place.
    if (const int err = TWSMUnfoldGraphicBendVector(axisDirection, face, klass, K, T, d, e, axisPoint, alpha, toLocal,
                                                    toGlobal, frames, g, sf.position.coord))
      return fail(err);
    int point = 0;
    if (const int err = QZ_POINT_create(&sf, &point)) return fail(err);
    made.push_back(point);
    old.push_back(added.geometries[i]);
    fresh[i] = point;
  }
  if (const int err = KrMUpdateAddedGeometry(face, added.count, added.geometries, fresh.data(), nullptr)) {
    // The items already moved to new points go back to the old ones (the walk stops at the first
    // item that was not moved) before the new points are deleted.
    (void)KrMUpdateAddedGeometry(face, added.count, fresh.data(), added.geometries, nullptr);
    return fail(err);
  }
  // The replaced points belong to nothing any more.
  TWDeleteScratch(static_cast<int>(old.size()), old.data());
  return 0;
}

bool TWSMDevelopBendFaceMarkings(int face, double K, double T, double d, double e, const double *axisPoint,
                                 const double *axisDirection, double alpha, const TWTmat &placement,
                                 const TWFrameSequence *frames) {
  TWKernelTransform toLocal, toGlobal;
  TWTmat inverse;
  // Both transforms must exist before a marking is touched, so a false return leaves the face
  // unchanged. toLocal comes from the placement itself and toGlobal from its inverse.
  if (TWMathTmatInverse(placement, &inverse) || toLocal.Make(placement) || toGlobal.Make(inverse)) return false;
  // Best effort, as the header says: the face develops whether or not its markings do.
  (void)TWSMUnfoldGraphicBendAttributes(face, K, T, d, e, axisPoint, axisDirection, alpha, toLocal.tag(),
                                        toGlobal.tag(), frames);
  (void)TWSMUnfoldAddedGeometryPoints(face, K, T, d, e, axisPoint, axisDirection, alpha, toLocal.tag(), toGlobal.tag(),
                                      frames);
  return true;
}
