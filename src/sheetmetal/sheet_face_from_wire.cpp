/*
 * Turns a closed wire into a planar sheet body with a single face and hands back that face. The
 * wire's edge curves are imprinted one after another into a region of a scratch body, and the
 * topology setting is switched before the last of them so that the loop gets its face. The face is
 * then given a surface if it has none, tested for planarity and turned to the wanted side. The
 * scratch body stays with its holder until all of that has succeeded.
 */
#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include "base/common.h"
#include "diagnostics/services.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/body_unions.h"

namespace {

int Fail(const char *message) {
  TWPrintMessage("%s", message);
  return TW_E_FAIL;
}

}  // namespace

int TWSMMakeSheetFaceFromWire(int wire, const TWDirection3 *up, int *face) {
  int open = 0;
  if (const int err = TWisOpenWire(wire, &open, nullptr, nullptr)) {
    TWPrintMessage("Error: failed TWisOpenWire in %s: %d\n", __FILE__, err);
    return TW_E_FAIL;
  }
  if (open) return Fail("Input wire is open");
  TWKernelArray<int> edges;
  // At least one edge is needed: edges[0] seeds the scratch body, and the loop below tests for the
  // last index.
  if (QZ_BODY_ask_edges(wire, edges.count_out(), edges.out()) || edges.count() == 0) return TW_E_FAIL;
  // The caller's setting comes back whatever path leaves.
  CTWGeneralTopology general(QZ_LOGICAL_true);
  if (!general.ok()) {
    TWPrintMessage("Error: failed to switch general topology on in %s: %d\n", __FILE__, __LINE__);
    return TW_E_FAIL;
  }
  // The minimum body sits at the first edge's start so that the first curve joins it rather than
  // leaving a stray vertex beside the face.
  int curve = 0, klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 0;
  if (QZ_EDGE_ask_geometry(edges[0], QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense)) return TW_E_FAIL;
  int point = 0;
  CTWScratchBody held;
  if (QZ_POINT_create(reinterpret_cast<const QZ_POINT_sf_t *>(&ends[0]), &point) ||
      QZ_POINT_make_minimum_body(point, held.Out())) {
    TWPrintMessage("Error: failed CRMINO in %s: %d\n", __FILE__, __LINE__);
    return TW_E_FAIL;
  }
  const int body = held.Get();
  TWKernelArray<int> regions;
  if (QZ_BODY_ask_regions(body, regions.count_out(), regions.out()) || regions.count() < 1)
    return Fail("Could not get region from body");
  TWKernelArray<int> made;
  // With four edges, 0 to 2 go in with general topology on and 3 with it off; a wire of one closed
  // edge goes in with it off from the start.
  for (int i = 0; i < edges.count(); ++i) {
    // The last curve closes the loop with general topology off, so that the loop is capped by a face.
    if (i == edges.count() - 1 && general.Set(QZ_LOGICAL_false)) {
      TWPrintMessage("Error: failed QZ_SESSION_set_general_topology in %s: %d\n", __FILE__, __LINE__);
      return TW_E_FAIL;
    }
    if (QZ_EDGE_ask_geometry(edges[i], QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense)) return TW_E_FAIL;
    (void)made.reset();
    if (QZ_REGION_imprint_curve(regions[0], curve, interval.value[0], interval.value[1], nullptr, nullptr,
                                made.count_out(), made.out()))
      return TW_E_FAIL;
  }
  int type = 0;
  if (QZ_BODY_ask_type(body, &type)) return Fail("Could not get body type");
  // The array was reset before each imprint, so it now holds what the last curve alone produced; a
  // single entity there is taken as the face.
  if (made.count() != 1) return Fail("Could not imprint curve");
  if (type != QZ_BODY_type_sheet_c) return Fail("Invalid body type");
  const int F = made[0];
  int surface = 0;
  QZ_logical_t withSurface = QZ_LOGICAL_true;
  if (QZ_FACE_ask_oriented_surf(F, &surface, &withSurface)) return Fail("Problem getting surface of face");
  if (!surface) {
    int check = 0;
    if (QZ_FACE_attach_surf_fitting(F, QZ_LOGICAL_true, &check) || check != QZ_local_check_ok_c)
      return Fail("Problem while attaching a surface to face");
  }
  bool planar = false;
  TWDirection3 n{};
  TWGetPlanarFaceNormal(&n, F, &planar);
  if (!planar) return TW_E_FAIL;
  // Asked again because the fitting above may have given the face its surface, and the test below
  // needs the orientation flag that goes with it.
  if (QZ_FACE_ask_oriented_surf(F, &surface, &withSurface)) return Fail("Problem getting surface of face");
  // With up (0,0,1) and n (0,0,-1) the product is -1 and the body is reversed; a product of 0
  // leaves it as it is. Without up, it is reversed when n points towards +z and the face runs
  // against its surface.
  const bool reverse = up ? TWDot(*up, n) < 0 : (n.z > 0 && !withSurface);
  if (reverse && QZ_BODY_reverse_orientation(body)) return TW_E_FAIL;
  TW_BODY_save_to_file(body, "SheetBody");
  (void)held.Release();
  *face = F;
  return TW_OK;
}
