/*
 * Small helpers that query or build kernel entities by tag and are independent of each other,
 * sharing no state. Those that return a code use 0 for success, while the transform builder
 * answers true or false. Tag arrays handed out by the kernel are held in a TWKernelArray, which
 * lets the early returns leave without a release of their own. Outputs are written through the
 * caller's pointers, and a few of these may be null.
 */
#include "core/feature_body_utils.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>

#include "core/common.h"
#include "core/error_hooks.h"
#include "core/face_normals.h"
#include "core/kernel_array.h"

int TWConvertClosedSheetToSolid(int body, int *code) {
  int type = QZ_BODY_type_minimum_c;
  int err = QZ_BODY_ask_type(body, &type);
  if (err) {
    TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TWConvertClosedSheetToSolid");
    return err;
  }
  if (type == QZ_BODY_type_sheet_c) {
    int n = 0;
    TWKernelArray<QZ_tag_t> regions;
    err = QZ_BODY_ask_regions(body, &n, regions.out());
    if (err) {
      TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TWConvertClosedSheetToSolid");
      return err;
    }
    // With fewer than two regions, say n = 1, the body of the loop never runs and the sheet passes
    // on unchanged.
    for (int i = 0; n >= 2 && i < n && type != QZ_BODY_type_solid_c; ++i) {
      QZ_logical_t solid = QZ_LOGICAL_false;
      err = QZ_REGION_is_solid(regions.p[i], &solid);
      if (err) {
        TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TWConvertClosedSheetToSolid");
        return err;
      }
      if (solid) continue;
      // Making a region solid is not offered by this kernel.
      TWTraceError(0, 0, TW_E_NOTIMPL, nullptr, __FILE__, __LINE__, "TWConvertClosedSheetToSolid");
      return TW_E_NOTIMPL;
    }
  }
  err = QZ_BODY_ask_type(body, &type);
  if (err) {
    TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TWConvertClosedSheetToSolid");
    return err;
  }
  if (type == QZ_BODY_type_general_c) {
    if (code) *code = kTWGeneralBodyCode;
    return TW_REBUILD_NOT_ONE_BODY;
  }
  return 0;
}

int TWisOpenWire(int body, int *open, int *firstEnd, int *secondEnd) {
  *open = 0;
  int type = 0;
  int err = QZ_BODY_ask_type(body, &type);
  if (err) return err;
  if (type == QZ_BODY_type_sheet_c) return 0;
  if (type != QZ_BODY_type_wire_c) return TW_BODY_CHECK_FAULTS;
  // The ends are reported only when both pointers are given; one alone is ignored and not written.
  const bool wantEnds = firstEnd && secondEnd;
  if (wantEnds) *firstEnd = *secondEnd = 0;
  int n = 0;
  TWKernelArray<QZ_tag_t> vertices;
  err = QZ_BODY_ask_vertices(body, &n, vertices.out());
  if (err) return err;
  int ends = 0;
  for (int i = 0; i < n; ++i) {
    int nEdges = 0;
    // The null arrays ask for the count alone, so there is nothing to free.
    err = QZ_VERTEX_ask_oriented_edges(vertices.p[i], &nEdges, nullptr, nullptr);
    if (err) return err;
    // Three edges in a row have four vertices with counts 1, 2, 2, 1, so the outer two are the
    // ends. A closed ring has only counts of 2 and stays not open.
    if (nEdges != 1) continue;
    *open = 1;
    if (!wantEnds) break;
    // A branched wire can have more than two free ends; the third and later ones are counted but
    // not stored.
    if (ends == 0) *firstEnd = vertices.p[i];
    else if (ends == 1) *secondEnd = vertices.p[i];
    ++ends;
  }
  return 0;
}

bool TWCreateTransformsToFrameAxis(double ox, double oy, double oz, double dx, double dy, double dz, int *to,
                                   int *back) {
  QZ_tag_t minus = 0, plus = 0, rotate = 0, unrotate = 0;
  // Reads *to and *back, so it may be called only after both have been set to 0 or to a real tag.
  auto fail = [&]() {
    std::printf("Could not create transform");
    QZ_tag_t made[] = {*to, *back};
    for (QZ_tag_t t : made)
      if (t) QZ_ENTITY_delete(1, &t);
    *to = *back = 0;
    return false;
  };
  const QZ_VECTOR_t negative{{-ox, -oy, -oz}}, positive{{ox, oy, oz}}, origin{{0, 0, 0}};
  bool ok = QZ_TRANSF_create_translation(&negative, &minus) == 0 && QZ_TRANSF_create_translation(&positive, &plus) == 0;
  QZ_VECTOR_t axis{{1, 0, 0}};
  double angle = 0.0;
  // The z component is used directly as a cosine, so the direction must have unit length.
  const double x = std::fabs(dz);  // |direction . z|
  // Along the z axis the cross product below would vanish and could not be normalised, so the x
  // axis with angle 0 stands in. For dz = 0 the angle is acos(0), a quarter turn.
  if (std::fabs(x - 1.0) >= tw::kParallelTolerance) {
    angle = std::acos(x);
    const double d[3] = {dx, dy, dz}, z[3] = {0, 0, 1};
    double c[3];
    TWCrossProductXYZ(c, d, z);
    const QZ_VECTOR_t cv{{c[0], c[1], c[2]}};
    ok = ok && QZ_VECTOR_normalise(&cv, &axis) == 0;
  }
  ok = ok && QZ_TRANSF_create_rotation(&origin, &axis, angle, &rotate) == 0 &&
       QZ_TRANSF_create_rotation(&origin, &axis, -angle, &unrotate) == 0;
  *to = *back = 0;
  // The way back undoes the steps in reverse order: the opposite turn first, then the move to the
  // frame's origin.
  ok = ok && QZ_TRANSF_transform(minus, rotate, to) == 0 && QZ_TRANSF_transform(unrotate, plus, back) == 0;
  bool deleted = true;
  // The four intermediates are deleted on success and failure alike. A failed delete turns the
  // answer to false, while finished results stay in *to and *back.
  for (QZ_tag_t t : {minus, plus, rotate, unrotate})
    if (t && QZ_ENTITY_delete(1, &t) != 0) deleted = false;
  if (!ok) return fail();
  return deleted;
}

int TWGetLoopEdgesOfEdgeOnFace(int edge, int face, TAG_LIST *edges) {
  QZ_tag_t first = 0, second = 0;
  if (QZ_EDGE_ask_first_fin(edge, &first) != 0 || QZ_FIN_ask_next_of_edge(first, &second) != 0) return TW_E_FAIL;
  QZ_tag_t loop = 0;
  // Each of the edge's two fins leads to a loop and its face; the first fin lying on the wanted
  // face decides the loop.
  for (QZ_tag_t fin : {first, second}) {
    QZ_tag_t l = 0, f = 0;
    if (QZ_FIN_ask_loop(fin, &l) != 0) {
      std::printf("failed in QZ_FIN_ask_loop %s: %d\n", __FILE__, __LINE__);
      return TW_E_FAIL;
    }
    if (QZ_LOOP_ask_face(l, &f) != 0) {
      std::printf("failed in QZ_LOOP_ask_face %s: %d\n", __FILE__, __LINE__);
      return TW_E_FAIL;
    }
    if (f == face) {
      loop = l;
      break;
    }
  }
  // An edge that does not touch the face is no error: the answer is 0 and nothing is added.
  if (loop == 0) return 0;
  QZ_tag_t start = 0;
  if (QZ_LOOP_ask_first_fin(loop, &start) != 0) {
    std::printf("failed in QZ_LOOP_ask_first_fin %s: %d\n", __FILE__, __LINE__);
    return TW_E_FAIL;
  }
  QZ_tag_t fin = start;
  // Fins form a ring, so the walk ends on returning to the start. The list is not cleared first,
  // and a failure midway leaves the edges added so far.
  do {
    QZ_tag_t e = 0;
    if (QZ_FIN_ask_edge(fin, &e) != 0) {
      std::printf("failed in QZ_FIN_ask_edge %s: %d\n", __FILE__, __LINE__);
      return TW_E_FAIL;
    }
    edges->add(e);
    if (QZ_FIN_ask_next_in_loop(fin, &fin) != 0) return TW_E_FAIL;
  } while (fin != start);
  return 0;
}

void TWCombineStatusCodes(int *result, int *errorCode, int *flag) {
  // The order matters: result 0, error code 0 and flag 1 first become a failed result, which the
  // next line then gives the error code 948. With error code 5 the 5 is kept.
  if (*result >= 0 && (*errorCode != 0 || *flag != 0)) *result = TW_E_FAIL;
  if (*result < 0 && *errorCode == 0) *errorCode = 948;
}
