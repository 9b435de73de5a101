#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/curve_surface_geometry.h"
#include "featurecore/profile_extension.h"
#include "featurecore/sweep_output.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "material/face_sets.h"
#include "material/kernel_lists.h"
#include "material/open_profile.h"
#include "moniker/material_services.h"
#include "moniker/sm_attribute_defs.h"

namespace {

constexpr int kKernelError942 = 942;
constexpr int kNoEndAtStart = 19;
constexpr int kArcSegment = 1, kChordSegment = 2, kExtensionSegment = 3;
constexpr int kFeatureTypeRetryingCircle = 149;

struct Vec {
  double x, y, z;
};
Vec Of(const double p[3]) { return {p[0], p[1], p[2]}; }
Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Add(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec Scale(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(Vec a) { return std::sqrt(Dot(a, a)); }
Vec Unit(Vec a) {
  const double l = Length(a);
  return l > tw::kLinearTolerance ? Scale(a, 1.0 / l) : a;
}
bool Coincident(Vec a, Vec b) {
  return std::fabs(a.x - b.x) < tw::kLinearTolerance && std::fabs(a.y - b.y) < tw::kLinearTolerance &&
         std::fabs(a.z - b.z) < tw::kLinearTolerance;
}
bool ParallelDirections(Vec a, Vec b) { return std::fabs(1.0 - std::fabs(Dot(Unit(a), Unit(b)))) < tw::kParallelTolerance; }

int Line(Vec p, Vec d, QZ_tag_t *line) {
  const Vec u = Unit(d);
  const QZ_LINE_sf_t sf{{{{p.x, p.y, p.z}}, {{u.x, u.y, u.z}}}};
  return QZ_LINE_create(&sf, line);
}

// Curves of the extension; deleted at the end unless an imprint took them over. A deque keeps
// the slots in place as it grows.
class Held {
 public:
  ~Held() {
    for (QZ_tag_t &c : tags_)
      if (c) (void)QZ_ENTITY_delete(1, &c);  // geometry nobody uses any more
  }
  QZ_tag_t *Slot() {
    tags_.push_back(0);
    return &tags_.back();
  }

 private:
  std::deque<QZ_tag_t> tags_;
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
  KrMOpenExtension x;
  x.target = *r.target;
  x.profile = r.tool;
  x.firstEnd = firstEnd;
  x.secondEnd = secondEnd;
  x.normal = normal;
  x.start = start;
  x.extensionMode = r.extensionMode;
  x.throughFlag = throughFlag;
  x.operation = r.operation;
  x.namingId = r.namingId;
  x.oid = r.oid;
  x.joined = joined;
  x.reversed = reversed;
  x.throughOut = throughOut;
  x.featureType = r.featureType;
  return x;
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
  const Vec d = Unit(Scale({values[1].coord[0], values[1].coord[1], values[1].coord[2]}, sign));
  tangent[0] = d.x;
  tangent[1] = d.y;
  tangent[2] = d.z;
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
  const double chord = Length(Sub({ends[1].coord[0], ends[1].coord[1], ends[1].coord[2]},
                                  {ends[0].coord[0], ends[0].coord[1], ends[0].coord[2]}));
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
    if (status == 0 && nf != 1) std::printf("TWextend - line 544 - QZ_FACE_imprint_curve returned more than 1 face!\n");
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
    (void)QZ_ENTITY_delete(1, chord);  // the chord was not taken over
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
  const Vec a = Of(p1), b = Of(p2);
  status = Line(a, Sub(b, a), &chord);
  if (status) return status;
  return KrMImprintChordAndKeepFaces(profile, &chord, 0.0, Length(Sub(b, a)), 0, 0, namingId, oid);
}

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
  const int featureType = x.namingId == 0 && x.featureType ? *x.featureType : 0;
  int result = [&]() -> int {
    double q1[3], q2[3];
    int status = TWGetVertexPoint(x.firstEnd, q1);
    if (!status) status = TWGetVertexPoint(x.secondEnd, q2);
    if (status) return status;
    int v1 = x.firstEnd, v2 = x.secondEnd;
    Vec P1 = Of(q1), P2 = Of(q2);
    const Vec start = Of(x.start->point);
    if (!Coincident(P1, start)) {
      if (!Coincident(P2, start)) return kNoEndAtStart;
      std::swap(v1, v2);
      std::swap(P1, P2);
    }
    double t1[3], t2[3];
    int e1 = 0, e2 = 0;
    status = KrMGetOpenEndTangent(v1, t1, &e1);
    if (!status) status = KrMGetOpenEndTangent(v2, t2, &e2);
    if (status) return status;
    const Vec T1 = Of(t1), T2 = Of(t2), N = Of(x.normal), tangent = Of(x.start->tangent);
    const Vec S = Unit(x.extensionMode == 2 ? Cross(tangent, N) : Cross(N, tangent));

    Held held;
    QZ_tag_t edgeCurve = 0;
    QZ_class_t edgeClass = 0;
    if (e1 == e2 && QZ_EDGE_ask_curve(e1, &edgeCurve) == 0 && QZ_ENTITY_ask_class(edgeCurve, &edgeClass) == 0 &&
        (edgeClass == QZ_CLASS_circle || edgeClass == QZ_CLASS_ellipse)) {
      // A single arc is completed along its own circle.
      const bool sideTest = x.operation == 0 || KrMExtendArcSideTestByVersion(featureType, 0);
      reversed = sideTest && Dot(Unit(Sub(P2, P1)), S) <= -tw::kParallelTolerance ? 1 : 0;
      QZ_tag_t copy = 0;
      status = QZ_ENTITY_copy(edgeCurve, &copy);
      if (status) return status;
      status = KrMCloseArcProfile(x.target, x.profile, x.normal, e1, q1, q2, reversed, copy, x.throughFlag != 0,
                                  x.namingId, x.oid);
      if (status) return status;
      for (int e : KrMAskTags(QZ_BODY_ask_edges, *x.profile, &status)) {
        int segment = 0;
        QZ_tag_t attrib = 0;
        if (KrMMNKRGetSegmentId(e, &segment) == 0 && segment == kExtensionSegment)
          status = QZ_ATTRIB_create_empty(e, del, &attrib);
      }
      joined = 1;
      if (reversed) throughOut = 0;
      return status;
    }

    QZ_tag_t *chord = held.Slot();
    if (x.throughFlag) {
      if (EdgeCount(*x.profile) == 1 && ParallelDirections(T1, T2)) throughOut = 0;
      else status = Line(P1, Sub(P2, P1), chord);
      if (status) return status;
    }
    QZ_tag_t *line2 = held.Slot(), *line1 = held.Slot();
    status = Line(P2, T2, line2);
    if (!status) status = Line(P1, T1, line1);
    if (status) return status;

    bool circleCase = false;
    if (ParallelDirections(T1, T2)) {
      const bool opposite = Dot(T1, T2) + 1 <= tw::kParallelTolerance;
      if (e1 == e2 || !opposite || !KrMIsEdgeStraight(e1) || !KrMIsEdgeStraight(e2)) {
        circleCase = true;
      } else {
        // Parallel straight ends pointing away from each other: a connecting wire from P2 to P1.
        QZ_tag_t *connect = held.Slot();
        status = Line(P2, Sub(P1, P2), connect);
        if (status) return status;
        const double gap = Length(Sub(P1, P2));
        QZ_CURVE_make_wire_body_o_t wireOptions{1, 1e-6, QZ_LOGICAL_false};
        QZ_INTERVAL_t bound{{0.0, gap}};
        QZ_tag_t wire = 0;
        int nw = 0;
        TWKernelArray<QZ_tag_t> wireEdges;
        TWKernelArray<int> index;
        status = QZ_CURVE_make_wire_body_2(1, connect, &bound, &wireOptions, &wire, &nw, wireEdges.out(), index.out());
        if (status) return status;
        *held.Slot() = wire;
        TW_BODY_save_to_file(wire, "ConnWire");
        bool crosses = false;
        for (int e : {e1, e2}) {
          QZ_tag_t vs[2] = {0, 0};
          if (QZ_EDGE_ask_vertices(e, vs)) return TW_E_FAIL;
          const int far = vs[0] == v1 || vs[0] == v2 ? vs[1] : vs[0];
          double fp[3];
          if (!far || TWGetVertexPoint(far, fp)) continue;
          QZ_range_r_t range{};
          QZ_VECTOR_t at{{fp[0], fp[1], fp[2]}};
          if (nw > 0 && QZ_TOPOL_range_vector(wireEdges[0], &at, nullptr, &range) == 0 &&
              range.distance < tw::kLinearTolerance)
            crosses = true;
        }
        if (crosses) {
          circleCase = true;
        } else {
          std::vector<int> newEdges;
          const int before = static_cast<int>(KrMAskTags(QZ_BODY_ask_faces, *x.profile, &status).size());
          status = ImprintNamedAfterEdge(*x.profile, connect, 0.0, gap, e1, &newEdges);
          if (status) return status;
          const int after = static_cast<int>(KrMAskTags(QZ_BODY_ask_faces, *x.profile, &status).size());
          if (newEdges.size() != 1 || after - before != 1) return 0;
          status = TWAttachMissingFaceSurfaces(*x.profile);
          if (status) return status;
          const std::vector<int> faces = KrMAskTags(QZ_BODY_ask_faces, *x.profile, &status);
          double n[3];
          if (!faces.empty() && TWGetFaceNormalAtPosition(faces[0], q1, n) == 0 &&
              Dot(Of(n), N) < -tw::kLinearTolerance)
            status = QZ_BODY_reverse_orientation(*x.profile);
          return status;
        }
      }
    } else {
      int n = 0;
      TWKernelArray<double> params1, params2;
      TWKernelArray<int> types;
      TWKernelArray<QZ_VECTOR_t> points;
      status = QZ_CURVE_intersect_curve(*line1, nullptr, *line2, nullptr, nullptr, &n, points.out(), params1.out(), params2.out(),
                                        types.out());
      if (status) return status;
      bool meet = false;
      double s1 = 0, s2 = 0;
      if (n > 0) {
        s1 = params1[0];
        s2 = params2[0];
        const bool tolerant = KrMExtendJoinToleranceByVersion(featureType, 0) != 0;
        meet = tolerant ? (s1 >= -tw::kLinearTolerance && s2 >= -tw::kLinearTolerance) : (s1 >= 0 && s2 >= 0);
      }
      if (!meet) {
        circleCase = true;
      } else {
        joined = 1;
        bool through = x.throughFlag != 0;
        if (s1 > tw::kLinearTolerance) status = ImprintNamedAfterEdge(*x.profile, line1, 0.0, s1, e1, nullptr);
        else through = false;
        if (!status && s2 > tw::kLinearTolerance) status = ImprintNamedAfterEdge(*x.profile, line2, 0.0, s2, e2, nullptr);
        if (status) return status;
        reversed = Dot(Unit(Sub(P2, P1)), S) <= -tw::kParallelTolerance ? 1 : 0;
        if (*chord && !reversed && through)
          status = KrMImprintChordAndKeepFaces(x.profile, chord, 0.0, Length(Sub(P2, P1)), e1, e2, x.namingId, x.oid);
        if (!status && reversed)
          status = TWReplaceProfileByCircularSheet(x.target, x.profile, q1, q2, x.normal, x.namingId, x.oid);
        if (!status && x.profileCopy) status = QZ_ENTITY_copy(*x.profile, x.profileCopy);
        return status;
      }
    }
    if (!circleCase) return 0;

    // The prolonged ends do not meet: a circle around body and profile joins them.
    const Vec M = Scale(Add(P1, P2), 0.5);
    double r0 = 0;
    const double mid[3] = {M.x, M.y, M.z};
    status = TWGetPlanarRadiusOfTwoEntities(x.target, *x.profile, mid, x.normal, &r0);
    if (status) return status;
    const double d = Length(Sub(P1, M)) + r0;
    const Vec C = Add(P1, Scale(T1, d));
    const double r = Length(Sub(C, M));
    Vec axis = N, ref = Unit(Sub(C, M));
    QZ_tag_t *circle = held.Slot();
    QZ_CIRCLE_sf_t sf{{{{M.x, M.y, M.z}}, {{axis.x, axis.y, axis.z}}, {{ref.x, ref.y, ref.z}}}, r};
    status = QZ_CIRCLE_create(&sf, circle);
    if (status && featureType == kFeatureTypeRetryingCircle) {
      for (double *c : {&axis.x, &axis.y, &axis.z, &ref.x, &ref.y, &ref.z})
        if (std::fabs(*c) <= tw::kLinearTolerance) *c = 0.0;
      sf = QZ_CIRCLE_sf_t{{{{M.x, M.y, M.z}}, {{axis.x, axis.y, axis.z}}, {{ref.x, ref.y, ref.z}}}, r};
      status = QZ_CIRCLE_create(&sf, circle);
    }
    if (status) return status;
    int n = 0;
    TWKernelArray<double> lineParams, circleParams;
    TWKernelArray<int> types;
    TWKernelArray<QZ_VECTOR_t> points;
    status = QZ_CURVE_intersect_curve(*line2, nullptr, *circle, nullptr, nullptr, &n, points.out(), lineParams.out(),
                                      circleParams.out(), types.out());
    double tL = -1, tC = 0;
    for (int i = 0; i < n && tL < 0 && !status; ++i)
      if (lineParams[i] >= 0) {
        tL = lineParams[i];
        tC = circleParams[i];
      }
    if (status) return status;
    if (tL < 0) return TW_E_FAIL;
    status = ImprintNamedAfterEdge(*x.profile, line1, 0.0, d, e1, nullptr);
    if (!status) status = ImprintNamedAfterEdge(*x.profile, line2, 0.0, tL, e2, nullptr);
    if (!status && x.profileCopy) status = QZ_ENTITY_copy(*x.profile, x.profileCopy);
    if (status) return status;
    const Vec W = Unit(Cross(N, ref));
    std::vector<int> arcEdges;
    if (Dot(W, S) > tw::kParallelTolerance)
      status = KrMImprintCurveWithSegmentIds(x.namingId, *x.profile, circle, 0.0, tC, kArcSegment, x.oid, &arcEdges);
    else
      status = KrMImprintCurveWithSegmentIds(x.namingId, *x.profile, circle, tC, 2 * tw::kPi, kArcSegment, x.oid, &arcEdges);
    QZ_tag_t attrib = 0;
    if (!status && !arcEdges.empty()) status = QZ_ATTRIB_create_empty(arcEdges[0], del, &attrib);
    if (status) return status;
    if (*chord) {
      status = KrMImprintChordAndKeepFaces(x.profile, chord, 0.0, Length(Sub(P2, P1)), e1, e2, x.namingId, x.oid);
      if (status == QZ_ERROR_missed_face) {
        throughOut = x.operation == 0 ? 1 : 0;
        return 0;
      }
      return status;
    }
    throughOut = 0;
    return 0;
  }();
  return result == kKernelError942 ? KrMExtensionFailed : result;
}
