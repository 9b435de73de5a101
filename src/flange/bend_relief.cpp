#include "flange/bend_relief.h"

#include <qz/qz.h>

#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "flange/bend_relief_wire.h"
#include "flange/bulge_profiles.h"
#include "sheetmetal/flange_bind_data.h"
#include "flange/flange_edge_pick.h"
#include "sheetmetal/flange_topology_queries.h"
#include "flange/planar_sheets.h"
#include "sheetmetal/section_solid.h"
#include "flange/tool_vectors.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "moniker/moniker_table.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/flange_edge_points.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/temp_index_attribute.h"

using flangetools::V3;

int TWSMCreateBendRelief(int body, int sideFace, int baseFace, double P1[3], double P2[3], double thickness, int *C1,
                         int *C2, int reliefType, double width, double depth, int secondNamingTag, int featureType,
                         unsigned computeVersion, int sideCode, TAG_LIST *reliefs, double, int syncFlag,
                         int firstNamingTag, int sourceEntity, int endOverride, int segmentId1, int segmentId2,
                         int extendFlag) {
  if (!P1 || !P2 || !C1 || !C2 || !reliefs) return TW_E_INVALIDARG;
  if (!flangetools::Finite(P1) || !flangetools::Finite(P2)) return TW_E_INVALIDARG;
  if (!std::isfinite(thickness) || thickness <= tw::kLinearTolerance || !std::isfinite(width) ||
      !std::isfinite(depth))
    return TW_E_INVALIDARG;
  V3 p1(P1), p2(P2);
  const V3 d = flangetools::Snap(p2 - p1);

  int E = 0;
  if (TWSMFindBendReliefEdge(baseFace, sideFace, p1.Point(), p2.Point(), &E) != TW_OK) return TW_E_FAIL;
  double ends[6];
  if (!TWSMGetEdgeEndPoints(E, ends)) return TW_E_FAIL;
  V3 A(ends), B(ends + 3);
  if (Dot(flangetools::Snap(B - A), d) < 0) std::swap(A, B);
  const V3 t = flangetools::Unit(B - A);

  double ns[3], nb[3];
  if (!TWGetFaceNormalAtPoint(sideFace, P1, ns) || !TWGetFaceNormalAtPoint(baseFace, P1, nb)) return TW_E_FAIL;
  const V3 nS(ns), nB(nb);

  int previous = 0, next = 0;
  if (TWGetAdjacentEdgesInFaceLoop(E, baseFace, &previous, &next) < 0) return TW_E_FAIL;
  double xp[3], xn[3];
  if (!TWGetSharedVertexPoint(previous, E, xp) || !TWGetSharedVertexPoint(next, E, xn)) return TW_E_FAIL;
  if (Dot(d, flangetools::Snap(V3(xn) - V3(xp))) < 0) std::swap(previous, next);

  double out[3];
  if (*C1 == kTWSMReliefEndUnknown) {
    if (!TWSMClassifySegmentEdgeIntersection(p1.Point(), p2.Point(), previous, E, out, C1, 0, 1))
      *C1 = kTWSMReliefEndInside;
    if (*C1 == kTWSMReliefEndAtCorner) p1 = V3(out);
  }
  if (*C2 == kTWSMReliefEndUnknown) {
    if (!TWSMClassifySegmentEdgeIntersection(p1.Point(), p2.Point(), next, E, out, C2, 0, 1))
      *C2 = kTWSMReliefEndInside;
    if (*C2 == kTWSMReliefEndAtCorner) p2 = V3(out);
  }
  if (reliefType == kTWSMReliefRip) depth = 0.0, width = kTWSMRipReliefWidth;

  // The profile; the bend-line edge runs between bendStart and bendEnd.
  const auto foot = [&](const V3 &x) { return flangetools::Foot(x, A, t); };
  const bool deep = depth > tw::kLinearTolerance;
  const int c1 = endOverride ? kTWSMReliefEndAtCorner : *C1, c2 = endOverride ? kTWSMReliefEndAtCorner : *C2;
  std::vector<V3> Q;
  V3 bendStart = p1, bendEnd = p2;
  if (c1 == kTWSMReliefEndInside && c2 == kTWSMReliefEndInside && deep) {
    const V3 q2 = p1 - depth * nS - width * d, q5 = p2 - depth * nS + width * d;
    Q = {p1, p1 - depth * nS, q2, foot(q2), foot(q5), q5, p2 - depth * nS, p2, p1};
  } else if (c1 == kTWSMReliefEndInside && c2 == kTWSMReliefEndInside) {
    bendStart = p1 - width * d, bendEnd = p2 + width * d;
    Q = {bendStart, foot(bendStart), foot(bendEnd), bendEnd, bendStart};
  } else if (c1 == kTWSMReliefEndAtCorner && c2 == kTWSMReliefEndInside && deep) {
    const V3 q3 = p2 - depth * nS + width * d;
    Q = {p1, A, foot(q3), q3, p2 - depth * nS, p2, p1};
  } else if (c1 == kTWSMReliefEndAtCorner && c2 == kTWSMReliefEndInside) {
    const V3 p2w = p2 + width * d;
    Q = {p1, A, foot(p2w), p2w, p1};
  } else if (c1 == kTWSMReliefEndInside && c2 == kTWSMReliefEndAtCorner && deep) {
    const V3 q2 = p1 - depth * nS - width * d;
    Q = {p1, p1 - depth * nS, q2, foot(q2), B, p2, p1};
  } else if (c1 == kTWSMReliefEndInside && c2 == kTWSMReliefEndAtCorner) {
    const V3 p1w = p1 - width * d;
    bendStart = p1w;
    Q = {p1w, foot(p1w), B, p2, p1w};
  } else if (c1 == kTWSMReliefEndAtCorner && c2 == kTWSMReliefEndAtCorner) {
    Q = {p1, A, B, p2, p1};
  } else {
    return TW_E_FAIL;
  }
  if (deep || *C1 == kTWSMReliefEndAtCorner) p1.Write(P1);
  if (deep || *C2 == kTWSMReliefEndAtCorner) p2.Write(P2);

  const int n = static_cast<int>(Q.size());
  std::vector<double> bulges(static_cast<size_t>(n), 0.0);
  // Round ends belong to the notches of a deep relief; without depth the segments they would
  // bend are the edge and the bend line themselves, which stay straight.
  if (reliefType == kTWSMReliefRound) {
    if (c1 == kTWSMReliefEndInside && c2 == kTWSMReliefEndInside && n == 9) {
      const double b = Dot(nS, Cross(flangetools::Unit(Q[2] - Q[1]), nB)) >= tw::kLinearTolerance ? -1.0 : 1.0;
      bulges[1] = bulges[5] = b;
    } else if (c1 == kTWSMReliefEndAtCorner && c2 == kTWSMReliefEndInside && n == 7) {
      bulges[3] = 1.0;
    } else if (c1 == kTWSMReliefEndInside && c2 == kTWSMReliefEndAtCorner && n == 7) {
      bulges[1] = 1.0;
    }
  }

  flangetools::BodyGuard tool;
  std::vector<TWPoint3> points;
  for (const V3 &q : Q) points.push_back(q.Point());
  if (n == 5 && reliefType != kTWSMReliefRound) {
    if (TWCreatePlanarSheetFromPoints(4, points.data(), &tool.body) != 0) return TW_E_FAIL;
    QZ_tag_t face = 0;
    double normal[3];
    if (QZ_BODY_ask_first_face(tool.body, &face) || !TWGetFaceNormalAtPoint(face, nullptr, normal)) return TW_E_FAIL;
    if (Dot(V3(normal), nB) > 0 && QZ_BODY_reverse_orientation(tool.body) != QZ_ERROR_no_errors) return TW_E_FAIL;
  } else {
    const double facing[3] = {-nB.x, -nB.y, -nB.z};
    if (TWImprintBulgePolylineOnBody(nB.Vector(), n, points.data(), bulges.data(), facing, &tool.body, nullptr,
                                     baseFace) != 0)
      return TW_E_FAIL;
  }
  TW_BODY_save_to_file(tool.body, "brwire");

  // Each profile edge carries its index, so that the sweep's side faces can be told apart.
  int bendLine = 0, status = TW_OK;
  const TWPoint3 bs = bendStart.Point(), be = bendEnd.Point();
  if (TWFindEdgeByEndPoints(tool.body, &bs, &be, &bendLine) < 0 || !bendLine) return TW_E_FAIL;
  int bendIndex = -1;
  for (int i = 0; i + 1 < n; ++i) {
    int edge = 0;
    if (TWFindEdgeByEndPoints(tool.body, &points[static_cast<size_t>(i)], &points[static_cast<size_t>(i) + 1], &edge) <
            0 ||
        !edge)
      return TW_E_FAIL;
    if ((status = KrMSMPutAttribute(edge, i)) < 0) return status;
    if (edge == bendLine) bendIndex = i;
  }

  TAG_LIST startCaps, endCaps;
  const TWVector3 inward = (-nB).Vector();
  if (TWSweepSheetToSectionSolid(firstNamingTag, tool.body, &inward, thickness, &startCaps, &endCaps, 0, nullptr, 0,
                                 nullptr, nullptr, nullptr, nullptr) != 0)
    return TW_E_FAIL;
  TW_BODY_save_to_file(tool.body, "brsweep");
  const int cap1 = startCaps[0], cap2 = endCaps[0];

  TAG_LIST marked;
  if (KrMSMFindEdgesWithAttributeValue(tool.body, bendIndex, &marked) < 0 || marked.valid_count() == 0)
    return TW_E_FAIL;
  marked.reset();
  int count = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_EDGE_ask_faces(marked.next(), &count, faces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  int side = 0;
  for (int i = 0; i < count; ++i)
    if (faces[i] != cap1 && faces[i] != cap2) side = faces[i];
  if (!side || KrMSMPutAttribute(side, kTWSMFlangeReferenceMarker) < 0) return TW_E_FAIL;
  if (sourceEntity) {
    int value = 0;
    if ((status = KrMGetMonikerTableAttribute(sourceEntity, &value, nullptr)) < 0) return status;
    if ((status = TWSMPutTemporarySMIndexAttribute(side, value)) < 0) return status;
  }
  status = KrMBindFlangeSweepFaces(tool.body, secondNamingTag, body, cap1, cap2, sideCode, firstNamingTag, sourceEntity);
  if (status < 0) return TW_E_FAIL;

  if (reliefType == kTWSMReliefRip) {
    int all = 0;
    TWKernelArray<QZ_tag_t> toolFaces;
    if (QZ_BODY_ask_faces(tool.body, &all, toolFaces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    for (int i = 0; i < all; ++i)
      if (TWSMPlaceRipReliefAttribute(&toolFaces[i]) != 0) return TW_E_FAIL;
  }

  if (extendFlag) {
    const int version = TWGetBooleanVersionForFeature(&featureType, &computeVersion, 0);
    if (KrMSMRemoveAttribute(E) < 0) return TW_E_FAIL;
    if ((status = KrMSMPutAttribute(E, kTWSMReliefBendEdgeMarker)) < 0) return status;
    struct End {
      int cls, neighbour, code;
      V3 inner, bendPoint;
    };
    // The inner corner of the profile at each end and that end's bend-line point.
    const V3 startInner = n == 5 ? Q[0] : Q[2], endInner = n == 9 ? Q[5] : Q[3];
    const End relieved[2] = {{c1, previous, kTWSMReliefExtensionStart, startInner, bendStart},
                             {c2, next, kTWSMReliefExtensionEnd, endInner, bendEnd}};
    for (const End &e : relieved) {
      if (e.cls != kTWSMReliefEndInside) continue;
      int kind = 0;
      if (!TWSMGetReliefCornerKind(E, e.neighbour, &kind)) return TW_E_FAIL;
      if (kind != 3) continue;
      int extension = 0;
      if (TWSMExtendAndImprintBendRelief(firstNamingTag, secondNamingTag, featureType, static_cast<int>(computeVersion),
                                         body, 1, sideCode, e.code, segmentId1, segmentId2, sourceEntity, baseFace,
                                         foot(e.inner).Point(), foot(e.bendPoint).Point(), nB.Vector(), nS.Vector(),
                                         thickness, 0, E, e.neighbour, syncFlag, &extension) < 0)
        return TW_E_FAIL;
      if (extension && TW_BODY_boolean(&extension, &tool.body, QZ_boolean_unite_c, nullptr, version, nullptr) != 0) {
        (void)QZ_ENTITY_delete(1, &extension);  // clean-up of the refused extension
        return TW_E_FAIL;
      }
    }
  }
  reliefs->add(tool.body);
  tool.body = 0;
  return status;
}
