#include "unfold/graphic_bend_unfold.h"

#include <qz/qz.h>


#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "flatpattern/unfold_geometry.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "unfold/other_layer_faces.h"
#include "unfold/pending_fold.h"

namespace {

constexpr int kGraphicBendPoints = 2;  // field of the line end points

int Trace(int code, const char *function) {
  if (code) TWTraceError(0, 0, code, nullptr, __FILE__, __LINE__, function);
  return code;
}

// The face's distance to the neutral layer of the sheet.
double NeutralOffset(int face, double K, double T) {
  int props = 0;
  // A face whose properties cannot be read counts as an outer face.
  (void)TWSMGetSMProps(face, &props);
  return props & 0x02 ? K * T : T - K * T;
}

bool SurfaceClass(int face, int *klass) {
  int surface = 0;
  QZ_class_t c = 0;
  if (QZ_FACE_ask_surf(face, &surface) || QZ_ENTITY_ask_class(surface, &c)) return false;
  *klass = c;
  return true;
}

}  // namespace

int TWSMUnfoldGraphicBendVector(const double *axisDirection, int face, int surfaceClass, double K, double T, double d,
                                double e, const double *axisPoint, double alpha, int toLocal, int toGlobal,
                                const TWFrameSequence *frames, double g, double position[3]) {
  static const char kName[] = "TWSMUnfoldGraphicBendVector";
  if (surfaceClass == QZ_CLASS_plane) return 0;
  const bool cylinder = surfaceClass == QZ_CLASS_cyl;
  const bool cone = surfaceClass == QZ_CLASS_cone;
  if (cone && (!axisPoint || !axisDirection)) return 0;
  if (!cylinder && !cone && !frames) return 0;

  QZ_VECTOR_t p{{position[0], position[1], position[2]}};
  if (!cylinder && !cone) {
    double n[3];
    if (const int err = TWGetFaceNormalAtPosition(face, position, n)) return Trace(err, kName);
    for (int k = 0; k < 3; ++k) p.coord[k] -= g * n[k];
  }
  QZ_VECTOR_t local, developed, global;
  if (const int err = QZ_VECTOR_transform(&p, toLocal, &local)) return Trace(err, kName);
  if (cylinder) {
    TWPoint3 flat;
    TWSMComputeAngleOfPointAboutAxis(local.coord[0], local.coord[1], local.coord[2], d, e, &flat);
    developed = QZ_VECTOR_t{{flat.x, flat.y, flat.z}};
  } else if (cone) {
    if (!TWSMUnfoldConeBendPoint(local.coord, axisPoint, axisDirection, alpha, T, K, developed.coord)) return 0;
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
    int twin = 0;
    if (TWSMFindCorrespondingFaceOnOtherLayer(face, &twin) < 0 || !twin) return 0;
    if (QZ_ENTITY_ask_attribs(twin, def, &n, attributes.out()) || n == 0) return 0;
    owner = twin;
  }
  const double g = NeutralOffset(owner, K, T);
  for (int i = 0; i < n; ++i) {
    int count = 0;
    TWKernelArray<QZ_VECTOR_t> points;
    if (const int err = QZ_ATTRIB_ask_vectors(attributes[i], kGraphicBendPoints, &count, points.out()))
      return Trace(err, kName);
    for (int k = 0; k < count; ++k)
      if (const int err = TWSMUnfoldGraphicBendVector(axisDirection, owner, klass, K, T, d, e, axisPoint, alpha,
                                                      toLocal, toGlobal, frames, g, points[k].coord))
        return Trace(err, kName);
    if (const int err = QZ_ATTRIB_set_vectors(attributes[i], kGraphicBendPoints, count, points.get()))
      return Trace(err, kName);
  }
  return 0;
}
