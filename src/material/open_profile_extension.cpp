#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "base/module_values.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/curve_surface_geometry.h"
#include "featurecore/profile_extension.h"
#include "featurecore/sweep_output.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/face_sets.h"
#include "material/kernel_lists.h"
#include "material/open_profile.h"
#include "moniker/material_services.h"
#include "moniker/sm_attribute_defs.h"
#include "diagnostics/services.h"

namespace {

constexpr int kKernelError942 = 942;
constexpr int kNoEndAtStart = 19;
constexpr int kArcSegment = 1, kChordSegment = 2, kExtensionSegment = 3;
constexpr int kFeatureTypeRetryingCircle = 149;

bool Coincident(const TWPoint3 &a, const TWPoint3 &b) { return TWMathPointsEqual(a, b) != 0; }
bool ParallelDirections(const TWVector3 &a, const TWVector3 &b) {
  return std::fabs(1.0 - std::fabs(TWDot(TWUnit(a), TWUnit(b)))) < tw::kParallelTolerance;
}

int Line(const TWPoint3 &p, const TWVector3 &d, QZ_tag_t *line) {
  const QZ_LINE_sf_t sf{{TWToKernel(p), TWToKernel(TWUnit(d))}};
  return QZ_LINE_create(&sf, line);
}

// Curves of the extension; deleted at the end unless an imprint took them over (and cleared
// the slot). A deque keeps the slots in place as it grows.
class Held {
 public:
  QZ_tag_t *Slot() { return tags_.emplace_back().Out(); }

 private:
  std::deque<CTWScratchBody> tags_;
};

// Imprints the curve over [a, b] into the body; the body's new edges take the name of the source
// edge and the segment id of extension edges. The curve cell is cleared: the kernel owns the
// curve now.
int ImprintNamedAfterEdge(int body, QZ_tag_t *curve, double a, double b, int sourceEdge, std::vector<int> *newEdges) {
  std::vector<int> edges;
  int status = KrMImprintCurveWithMonikers(body, curve, a, b, sourceEdge, &edges);
  for (size_t i = 0; i < edges.size() && status == 0; ++i)
    if (KrMMNKRSetSegmentId(0, edges[i], kExtensionSegment, 0) < 0) status = TW_E_FAIL;
  if (newEdges) newEdges->insert(newEdges->end(), edges.begin(), edges.end());
  return status;
}

int EdgeCount(int body) {
  int status = 0;
  return static_cast<int>(KrMAskTags(QZ_BODY_ask_edges, body, &status).size());
}

}  // namespace

KrMOpenExtension KrMExtensionOf(const KrMBuildRecord &r, int firstEnd, int secondEnd, const double normal[3],
                                const KrMProfileStart *start, int throughFlag, int *joined, int *reversed,
                                int *throughOut) {
  return KrMOpenExtension{.target = *r.target,
                          .profile = r.tool,
                          .firstEnd = firstEnd,
                          .secondEnd = secondEnd,
                          .normal = normal,
                          .start = start,
                          .extensionMode = r.extensionMode,
                          .throughFlag = throughFlag,
                          .operation = r.operation,
                          .namingId = r.namingId,
                          .oid = r.oid,
                          .joined = joined,
                          .reversed = reversed,
                          .throughOut = throughOut,
                          .featureType = r.featureType};
}

int KrMExtendArcSideTestByVersion(int featureType, int) {
  switch (featureType) {
    case 1: case 2: case 18: case 24: case 51: case 52: return 1;
    default: return 0;
  }
}

int KrMExtendJoinToleranceByVersion(int featureType, int) {
  switch (featureType) {
    case 1: case 2: case 3: case 4: case 18: case 51: case 52: case 55: return 1;
    default: return 0;
  }
}

int KrMGetOpenEndTangent(int vertex, double tangent[3], int *edge) {
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> orients;
  int status = QZ_VERTEX_ask_oriented_edges(vertex, &n, edges.out(), orients.out());
  if (status || n < 1) {
    return status ? status : TW_E_FAIL;
  }
  const QZ_tag_t e = edges[0];
  const bool isStart = orients[0] != QZ_LOGICAL_false;
  QZ_tag_t curve = 0;
  QZ_logical_t sense = QZ_LOGICAL_true;
  double p[3];
  status = QZ_EDGE_ask_oriented_curve(e, &curve, &sense);
  if (!status) status = TWGetVertexPoint(vertex, p);
  QZ_VECTOR_t at{{p[0], p[1], p[2]}}, values[2]{};
  double t = 0;
  if (!status) status = QZ_CURVE_parameterise_vector(curve, &at, &t);
  if (!status) status = QZ_CURVE_eval(curve, t, 1, values);
  if (status) return status;
  // Along the edge, then away from the profile at its start.
  const double sign = (sense != QZ_LOGICAL_false ? 1.0 : -1.0) * (isStart ? -1.0 : 1.0);
  TWWrite(TWUnit(sign * TWVectorFrom(values[1])), tangent);
  *edge = e;
  return 0;
}

bool KrMIsEdgeStraight(int edge) {
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  QZ_VECTOR_t ends[2]{};
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &cls, ends, &interval, &sense) || !curve) return false;
  if (cls == QZ_CLASS_line) return true;
  if (cls < QZ_CLASS_bcurve || cls > QZ_CLASS_spcurve) return false;
  double length = 0;
  if (QZ_CURVE_find_length(curve, &interval, &length)) return false;
  const double chord = TWDistance(TWPointFrom(ends[1]), TWPointFrom(ends[0]));
  if (chord * (1 + tw::kParallelTolerance) > length) return true;
  if (cls != QZ_CLASS_fcurve) return false;
  // A foreign curve may stand on a nominal line.
  QZ_tag_t nominal = 0;
  QZ_class_t nominalClass = 0;
  QZ_VECTOR_t nominalEnds[2]{};
  QZ_INTERVAL_t nominalInterval{};
  QZ_logical_t nominalSense = QZ_LOGICAL_true;
  return QZ_EDGE_ask_geometry_nmnl(edge, QZ_LOGICAL_false, &nominal, &nominalClass, nominalEnds, &nominalInterval,
                                   &nominalSense) == 0 &&
         nominal && nominalClass == QZ_CLASS_line;
}

int KrMImprintChordAndKeepFaces(int *profile, QZ_tag_t *chord, double a, double b, int, int, int namingId, int oid) {
  int status = TWAttachMissingFaceSurfaces(*profile);
  const int keep = TW_get_keep_attribute_definition(), mark = TW_get_mark_attribute_definition();
  if (!status && (!keep || !mark)) status = TW_E_FAIL;
  std::vector<int> faces = status ? std::vector<int>{} : KrMAskTags(QZ_BODY_ask_faces, *profile, &status);
  std::vector<int> chordEdges;
  if (!status && !faces.empty()) {
    int n = 0, nf = 0;
    TWKernelArray<QZ_tag_t> edges, newFaces;
    status = QZ_FACE_imprint_curve(faces[0], *chord, a, b, &n, edges.out(), &nf, newFaces.out());
    if (status == 0) *chord = 0;
    if (status == 0 && nf != 1) TWPrintMessage("TWextend - line 544 - QZ_FACE_imprint_curve returned more than 1 face!\n");
    for (int i = 0; i < n && status == 0; ++i) {
      status = KrMMNKRSetSegmentId(namingId, edges[i], kChordSegment, oid);
      chordEdges.push_back(edges[i]);
    }
  }
  for (int face : status ? std::vector<int>{} : KrMAskTags(QZ_BODY_ask_faces, *profile, &status)) {
    int es = 0;
    bool bounded = true;
    for (int e : KrMAskTags(QZ_FACE_ask_edges, face, &es)) {
      QZ_tag_t attrib = 0;
      const bool marked = QZ_ENTITY_ask_first_attrib(e, mark, &attrib) == 0 && attrib;
      bounded = bounded && (marked || std::find(chordEdges.begin(), chordEdges.end(), e) != chordEdges.end());
    }
    QZ_tag_t attrib = 0;
    if (bounded && !status) status = QZ_ATTRIB_create_empty(face, keep, &attrib);
  }
  if (*chord) {
    TWDeleteScratch(*chord);  // the chord was not taken over
    *chord = 0;
  }
  return status;
}

int KrMCloseArcProfile(int body, int *profile, const double normal[3], int edge, const double p1[3],
                       const double p2[3], bool reversed, int curve, bool through, int namingId, int oid) {
  QZ_INTERVAL_t interval{};
  int status = QZ_EDGE_find_interval(edge, &interval);
  if (status) return status;
  double e = interval.value[1], g = interval.value[0];
  if (e >= 2 * tw::kPi) e -= 2 * tw::kPi;
  if (e > g) g += 2 * tw::kPi;
  QZ_tag_t own = curve;
  status = ImprintNamedAfterEdge(*profile, &own, e, g, edge, nullptr);
  if (status) return status;
  if (reversed) return TWReplaceProfileByCircularSheet(body, profile, p1, p2, normal, namingId, oid);
  if (!through) return 0;
  QZ_tag_t chord = 0;
  const TWPoint3 a = TWPointFrom(p1), b = TWPointFrom(p2);
  status = Line(a, b - a, &chord);
  if (status) return status;
  return KrMImprintChordAndKeepFaces(profile, &chord, 0.0, TWDistance(b, a), 0, 0, namingId, oid);
}

namespace {

// The two free ends of the open profile, the first at the profile's start point.
struct OpenEnds {
  int v1 = 0, v2 = 0;                // end vertices
  // The end positions in the order the request gives them (not reordered), for the services
  // that take three doubles; the circular sheet takes its reference direction from the first.
  double at1[3]{}, at2[3]{};
  TWPoint3 P1{}, P2{};               // the end positions, the first at the start point
  TWVector3 T1{}, T2{};              // unit tangents pointing away from the profile
  int e1 = 0, e2 = 0;                // end edges
  TWVector3 N{}, S{};                // profile normal; the side the extension grows to
};

// One extension of an open profile: the request, its outputs and the curves it holds.
struct ExtensionJob {
  const KrMOpenExtension &x;
  int del;          // the delete attribute definition
  int featureType;  // 0 unless the request names one and no naming id
  int &joined;
  int &reversed;
  int &throughOut;
  OpenEnds ends{};
  Held held{};
  QZ_tag_t *chord = nullptr, *line1 = nullptr, *line2 = nullptr;
};

// Positions and tangents of both ends, ordered so that the first end lies at the profile's
// start point; 19 when neither does.
int FindOpenEnds(const KrMOpenExtension &x, OpenEnds *ends) {
  OpenEnds &o = *ends;
  o.v1 = x.firstEnd;
  o.v2 = x.secondEnd;
  int status = TWGetVertexPoint(o.v1, o.at1);
  if (!status) status = TWGetVertexPoint(o.v2, o.at2);
  if (status) return status;
  o.P1 = TWPointFrom(o.at1);
  o.P2 = TWPointFrom(o.at2);
  const TWPoint3 start = TWPointFrom(x.start->point);
  if (!Coincident(o.P1, start)) {
    if (!Coincident(o.P2, start)) return kNoEndAtStart;
    std::swap(o.v1, o.v2);
    std::swap(o.P1, o.P2);
  }
  double t1[3], t2[3];
  status = KrMGetOpenEndTangent(o.v1, t1, &o.e1);
  if (!status) status = KrMGetOpenEndTangent(o.v2, t2, &o.e2);
  if (status) return status;
  o.T1 = TWVectorFrom(t1);
  o.T2 = TWVectorFrom(t2);
  o.N = TWVectorFrom(x.normal);
  const TWVector3 tangent = TWVectorFrom(x.start->tangent);
  o.S = TWAsVector(TWUnit(x.extensionMode == 2 ? TWCross(tangent, o.N) : TWCross(o.N, tangent)));
  return 0;
}

// The curve of a profile that is one arc of a circle or an ellipse, else 0.
QZ_tag_t SingleArcCurve(const OpenEnds &o) {
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  if (o.e1 == o.e2 && QZ_EDGE_ask_curve(o.e1, &curve) == 0 && QZ_ENTITY_ask_class(curve, &cls) == 0 &&
      (cls == QZ_CLASS_circle || cls == QZ_CLASS_ellipse))
    return curve;
  return 0;
}

// The unit chord from the first end to the second points against the growing side.
bool ChordAgainstSide(const OpenEnds &o) { return TWDot(TWUnit(o.P2 - o.P1), o.S) <= -tw::kParallelTolerance; }

// A single arc is completed along its own circle; the edges that prolong it are to be deleted.
int CloseSingleArc(ExtensionJob &j, QZ_tag_t arcCurve) {
  const KrMOpenExtension &x = j.x;
  const bool sideTest = x.operation == 0 || KrMExtendArcSideTestByVersion(j.featureType, 0);
  j.reversed = sideTest && ChordAgainstSide(j.ends) ? 1 : 0;
  QZ_tag_t copy = 0;
  int status = QZ_ENTITY_copy(arcCurve, &copy);
  if (status) return status;
  status = KrMCloseArcProfile(x.target, x.profile, x.normal, j.ends.e1, j.ends.at1, j.ends.at2, j.reversed, copy,
                              x.throughFlag != 0, x.namingId, x.oid);
  if (status) return status;
  for (int e : KrMAskTags(QZ_BODY_ask_edges, *x.profile, &status)) {
    int segment = 0;
    QZ_tag_t attrib = 0;
    if (KrMMNKRGetSegmentId(e, &segment) == 0 && segment == kExtensionSegment)
      status = QZ_ATTRIB_create_empty(e, j.del, &attrib);
  }
  j.joined = 1;
  if (j.reversed) j.throughOut = 0;
  return status;
}

// With the through flag, the chord between the ends; a lone edge with parallel end tangents
// gets none and is not cut through.
int MakeChord(ExtensionJob &j) {
  j.chord = j.held.Slot();
  if (!j.x.throughFlag) return 0;
  if (EdgeCount(*j.x.profile) == 1 && ParallelDirections(j.ends.T1, j.ends.T2)) {
    j.throughOut = 0;
    return 0;
  }
  return Line(j.ends.P1, j.ends.P2 - j.ends.P1, j.chord);
}

// The lines that prolong the two end segments.
int MakeEndLines(ExtensionJob &j) {
  j.line2 = j.held.Slot();
  j.line1 = j.held.Slot();
  const int status = Line(j.ends.P2, j.ends.T2, j.line2);
  return status ? status : Line(j.ends.P1, j.ends.T1, j.line1);
}

// Parallel ends that a straight wire may join: two straight end edges pointing away from each
// other.
bool WireMayConnect(const OpenEnds &o) {
  const bool opposite = TWDot(o.T1, o.T2) + 1 <= tw::kParallelTolerance;
  return o.e1 != o.e2 && opposite && KrMIsEdgeStraight(o.e1) && KrMIsEdgeStraight(o.e2);
}

// Joins parallel straight ends by a wire from the second end to the first; *abandoned when the
// wire would run through the profile, which leaves the circle to join them.
int ConnectByWire(ExtensionJob &j, bool *abandoned) {
  const OpenEnds &o = j.ends;
  const KrMOpenExtension &x = j.x;
  *abandoned = false;
  QZ_tag_t *connect = j.held.Slot();
  int status = Line(o.P2, o.P1 - o.P2, connect);
  if (status) return status;
  const double gap = TWDistance(o.P1, o.P2);
  QZ_CURVE_make_wire_body_o_t wireOptions{1, tw::kKernelFitTolerance, QZ_LOGICAL_false};
  QZ_INTERVAL_t bound{{0.0, gap}};
  QZ_tag_t *wire = j.held.Slot();
  int nw = 0;
  TWKernelArray<QZ_tag_t> wireEdges;
  TWKernelArray<int> index;
  status = QZ_CURVE_make_wire_body_2(1, connect, &bound, &wireOptions, wire, &nw, wireEdges.out(), index.out());
  if (status) return status;
  TW_BODY_save_to_file(*wire, "ConnWire");
  for (int e : {o.e1, o.e2}) {
    QZ_tag_t vs[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(e, vs)) return TW_E_FAIL;
    const int far = vs[0] == o.v1 || vs[0] == o.v2 ? vs[1] : vs[0];
    double fp[3];
    if (!far || TWGetVertexPoint(far, fp)) continue;
    QZ_range_r_t range{};
    const QZ_VECTOR_t at = TWToKernel(TWPointFrom(fp));
    if (nw > 0 && QZ_TOPOL_range_vector(wireEdges[0], &at, nullptr, &range) == 0 &&
        range.distance < tw::kLinearTolerance)
      *abandoned = true;
  }
  if (*abandoned) return 0;
  std::vector<int> newEdges;
  const int before = static_cast<int>(KrMAskTags(QZ_BODY_ask_faces, *x.profile, &status).size());
  status = ImprintNamedAfterEdge(*x.profile, connect, 0.0, gap, o.e1, &newEdges);
  if (status) return status;
  const int after = static_cast<int>(KrMAskTags(QZ_BODY_ask_faces, *x.profile, &status).size());
  if (newEdges.size() != 1 || after - before != 1) return 0;
  status = TWAttachMissingFaceSurfaces(*x.profile);
  if (status) return status;
  const std::vector<int> faces = KrMAskTags(QZ_BODY_ask_faces, *x.profile, &status);
  double n[3];
  if (!faces.empty() && TWGetFaceNormalAtPosition(faces[0], o.at1, n) == 0 &&
      TWDot(TWVectorFrom(n), o.N) < -tw::kLinearTolerance)
    status = QZ_BODY_reverse_orientation(*x.profile);
  return status;
}

// Where the two end lines meet: *meet when both parameters lie ahead of the ends (within the
// linear tolerance for the feature types that allow it).
int IntersectEndLines(ExtensionJob &j, bool *meet, double *s1, double *s2) {
  *meet = false;
  int n = 0;
  TWKernelArray<double> params1, params2;
  TWKernelArray<int> types;
  TWKernelArray<QZ_VECTOR_t> points;
  const int status = QZ_CURVE_intersect_curve(*j.line1, nullptr, *j.line2, nullptr, nullptr, &n, points.out(),
                                              params1.out(), params2.out(), types.out());
  if (status || n < 1) return status;
  *s1 = params1[0];
  *s2 = params2[0];
  const bool tolerant = KrMExtendJoinToleranceByVersion(j.featureType, 0) != 0;
  *meet = tolerant ? (*s1 >= -tw::kLinearTolerance && *s2 >= -tw::kLinearTolerance) : (*s1 >= 0 && *s2 >= 0);
  return 0;
}

// Prolongs both end segments to their meeting point and closes the profile there.
int JoinMeetingEnds(ExtensionJob &j, double s1, double s2) {
  const OpenEnds &o = j.ends;
  const KrMOpenExtension &x = j.x;
  j.joined = 1;
  bool through = x.throughFlag != 0;
  int status = 0;
  if (s1 > tw::kLinearTolerance) status = ImprintNamedAfterEdge(*x.profile, j.line1, 0.0, s1, o.e1, nullptr);
  else through = false;
  if (!status && s2 > tw::kLinearTolerance) status = ImprintNamedAfterEdge(*x.profile, j.line2, 0.0, s2, o.e2, nullptr);
  if (status) return status;
  j.reversed = ChordAgainstSide(o) ? 1 : 0;
  if (*j.chord && !j.reversed && through)
    status = KrMImprintChordAndKeepFaces(x.profile, j.chord, 0.0, TWDistance(o.P2, o.P1), o.e1, o.e2, x.namingId, x.oid);
  if (!status && j.reversed)
    status = TWReplaceProfileByCircularSheet(x.target, x.profile, o.at1, o.at2, x.normal, x.namingId, x.oid);
  if (!status && x.profileCopy) status = QZ_ENTITY_copy(*x.profile, x.profileCopy);
  return status;
}

// The circle about the ends' mid point that reaches around body and profile.
int MakeClosingCircle(ExtensionJob &j, QZ_tag_t *circle, double *d, TWVector3 *ref) {
  const OpenEnds &o = j.ends;
  const TWPoint3 M{0.5 * (o.P1.x + o.P2.x), 0.5 * (o.P1.y + o.P2.y), 0.5 * (o.P1.z + o.P2.z)};  // mid point
  double r0 = 0;
  double mid[3];
  TWWrite(M, mid);
  int status = TWGetPlanarRadiusOfTwoEntities(j.x.target, *j.x.profile, mid, j.x.normal, &r0);
  if (status) return status;
  *d = TWDistance(o.P1, M) + r0;
  const TWPoint3 C = o.P1 + *d * o.T1;
  const double r = TWDistance(C, M);
  TWVector3 axis = o.N;
  *ref = TWAsVector(TWUnit(C - M));
  QZ_CIRCLE_sf_t sf{{TWToKernel(M), TWToKernel(axis), TWToKernel(*ref)}, r};
  status = QZ_CIRCLE_create(&sf, circle);
  if (status && j.featureType == kFeatureTypeRetryingCircle) {
    for (double *c : {&axis.x, &axis.y, &axis.z, &ref->x, &ref->y, &ref->z})
      if (std::fabs(*c) <= tw::kLinearTolerance) *c = 0.0;
    sf = QZ_CIRCLE_sf_t{{TWToKernel(M), TWToKernel(axis), TWToKernel(*ref)}, r};
    status = QZ_CIRCLE_create(&sf, circle);
  }
  return status;
}

// Ends that do not meet: both lines are prolonged to a circle around body and profile, whose
// arc on the growing side closes the profile.
int CloseByCircle(ExtensionJob &j) {
  const OpenEnds &o = j.ends;
  const KrMOpenExtension &x = j.x;
  QZ_tag_t *circle = j.held.Slot();
  double d = 0;
  TWVector3 ref{};
  int status = MakeClosingCircle(j, circle, &d, &ref);
  if (status) return status;
  int n = 0;
  TWKernelArray<double> lineParams, circleParams;
  TWKernelArray<int> types;
  TWKernelArray<QZ_VECTOR_t> points;
  status = QZ_CURVE_intersect_curve(*j.line2, nullptr, *circle, nullptr, nullptr, &n, points.out(), lineParams.out(),
                                    circleParams.out(), types.out());
  double tL = -1, tC = 0;
  for (int i = 0; i < n && tL < 0 && !status; ++i)
    if (lineParams[i] >= 0) {
      tL = lineParams[i];
      tC = circleParams[i];
    }
  if (status) return status;
  if (tL < 0) return TW_E_FAIL;
  status = ImprintNamedAfterEdge(*x.profile, j.line1, 0.0, d, o.e1, nullptr);
  if (!status) status = ImprintNamedAfterEdge(*x.profile, j.line2, 0.0, tL, o.e2, nullptr);
  if (!status && x.profileCopy) status = QZ_ENTITY_copy(*x.profile, x.profileCopy);
  if (status) return status;
  const TWDirection3 W = TWUnit(TWCross(o.N, ref));
  std::vector<int> arcEdges;
  if (TWDot(W, o.S) > tw::kParallelTolerance)
    status = KrMImprintCurveWithSegmentIds(x.namingId, *x.profile, circle, 0.0, tC, kArcSegment, x.oid, &arcEdges);
  else
    status = KrMImprintCurveWithSegmentIds(x.namingId, *x.profile, circle, tC, 2 * tw::kPi, kArcSegment, x.oid, &arcEdges);
  QZ_tag_t attrib = 0;
  if (!status && !arcEdges.empty()) status = QZ_ATTRIB_create_empty(arcEdges[0], j.del, &attrib);
  if (status) return status;
  if (!*j.chord) {
    j.throughOut = 0;
    return 0;
  }
  status = KrMImprintChordAndKeepFaces(x.profile, j.chord, 0.0, TWDistance(o.P2, o.P1), o.e1, o.e2, x.namingId, x.oid);
  if (status != QZ_ERROR_missed_face) return status;
  // The chord misses the closed profile: a cutout still goes through, a protrusion does not.
  j.throughOut = x.operation == 0 ? 1 : 0;
  return 0;
}

// The steps of the extension in order: a single arc closes along its circle; parallel straight
// ends that point apart are joined by a wire; ends that meet are prolonged to their meeting
// point; all others are closed by a circle around body and profile.
int ExtendAndClose(ExtensionJob &j) {
  int status = FindOpenEnds(j.x, &j.ends);
  if (status) return status;
  if (const QZ_tag_t arc = SingleArcCurve(j.ends)) return CloseSingleArc(j, arc);
  status = MakeChord(j);
  if (!status) status = MakeEndLines(j);
  if (status) return status;
  if (ParallelDirections(j.ends.T1, j.ends.T2)) {
    if (WireMayConnect(j.ends)) {
      bool abandoned = false;
      status = ConnectByWire(j, &abandoned);
      if (status || !abandoned) return status;
    }
  } else {
    bool meet = false;
    double s1 = 0, s2 = 0;
    status = IntersectEndLines(j, &meet, &s1, &s2);
    if (status) return status;
    if (meet) return JoinMeetingEnds(j, s1, s2);
  }
  return CloseByCircle(j);
}

}  // namespace

int KrMExtendOpenProfileToBody(const KrMOpenExtension &x) {
  int joinedLocal = 0, reversedLocal = 0, throughLocal = 0;
  int &joined = x.joined ? *x.joined : joinedLocal;
  int &reversed = x.reversed ? *x.reversed : reversedLocal;
  int &throughOut = x.throughOut ? *x.throughOut : throughLocal;
  joined = 0;
  reversed = 0;
  throughOut = x.throughFlag;
  if (!x.profile || !x.normal || !x.start) return TW_E_INVALIDARG;
  const int del = TW_get_delete_attribute_definition();
  if (!del) return KrMDefinitionMissing;
  ExtensionJob job{.x = x,
                   .del = del,
                   .featureType = x.namingId == 0 && x.featureType ? *x.featureType : 0,
                   .joined = joined,
                   .reversed = reversed,
                   .throughOut = throughOut};
  const int result = ExtendAndClose(job);
  return result == kKernelError942 ? KrMExtensionFailed : result;
}
