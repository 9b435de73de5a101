// The reliefs at both ends of a bend edge brought in line with a bend that history-free editing
// makes again: tiny gaps closed, rip reliefs and stale history-free reliefs taken out, and a relief
// cut afresh from the bend's relief values.
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "flange/relief_rebuild.h"
#include "flange/relief_recognition.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/reference_sheet_names.h"
#include "moniker/relief_sync_attribute.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_finders.h"
#include "moniker/sync_attributes.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/face_delete_heal.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/temp_index_attribute.h"
#include "unfold/bend_frames.h"

namespace {

using tw::kLinearTolerance;
// Lengths of a rip relief's sides count as equal within this.
constexpr double kSideLengthTolerance = 1e-2 * kLinearTolerance;
// The tiny relief's depth and the smallest relief width.
constexpr double kTinyDepth = 1e-6;
constexpr double kSmallestWidth = tw::kMinLengthFactor * kLinearTolerance;
// Relief values of a bend without a relief attribute.
constexpr int kDefaultKind = 51, kTinyKind = 52;
// The tool's bottom face and its face at the vertex.
constexpr int kToolBottom = TWSMTabCapMarker2, kToolAtVertex = kTWSMFlangeReferenceFallbackMarker;
// Values of TWFindEdgeConvexity as compared below; the value 1 is treated on its own in
// TWSMIsEdgeConvexOrReversed as the smooth case.
constexpr int kConvex = 2, kConcave = 3;

// 0 stands both for a failed lookup and for a definition that is not there;
// TWSTSMRebuildBendReliefAtEdge refuses to start on 0, so the phases can use s.def unchecked.
int NoMergeDef() {
  QZ_tag_t def = 0;
  return QZ_ATTDEF_find(tw::kNoMergeAttributeName, &def) == QZ_ERROR_no_errors ? def : 0;
}

// Looks for the attribute before creating it, so holding an edge that is already held succeeds and
// adds no second one.
int HoldFromMerging(int edge, int def) {
  QZ_tag_t attribute = 0;
  if (QZ_ENTITY_ask_first_attrib(edge, def, &attribute)) return TW_E_FAIL;
  if (!attribute && QZ_ATTRIB_create_empty(edge, def, &attribute)) return TW_E_FAIL;
  return TW_OK;
}

int Offset(int face, double distance) {
  const QZ_tag_t faces[1] = {face};
  const double offsets[1] = {distance};
  return QZ_FACE_offset(1, faces, offsets, kLinearTolerance, QZ_LOGICAL_false) ? TW_E_FAIL : TW_OK;
}

// Walks the faces around a vertex, or the neighbours of a face, and gives the first that is no
// layer face and passes the test. 0 means none did. The phases chain calls to walk a relief from
// its wall at the vertex to the bottom and on to the far wall.
template <class Test>
int FirstFaceAt(int entity, Test test) {
  for (int f : TWTopologyOf(entity, TWFaceClass))
    if (!TWSMHasSMLayerFaceAttribute(f, nullptr) && test(f)) return f;
  return 0;
}

// A failed search and faces without a common edge both give 0, so a caller cannot tell them apart
// and must treat 0 as "no edge".
int CommonEdge(int a, int b) {
  int e = 0;
  return TWSMFindCommonEdgeOfFaces(a, b, &e) == TW_OK ? e : 0;
}

bool Point(int vertex, TWPoint3 *p) {
  double v[3];
  if (!vertex || TWGetVertexPoint(vertex, v)) return false;
  *p = TWPointFrom(v);
  return true;
}

int DeleteAndHeal(int body, std::initializer_list<int> faces) {
  TAG_LIST list;
  for (int f : faces) list.add(f);
  return TWSMDeleteFacesAndHeal(body, list) ? TW_E_FAIL : TW_OK;
}

// What the phases share while one end is worked on. V[k] is the end in hand and V[1 - k] the
// opposite one, so a phase that rereads the ends has to mind their order. P0, P1 and d are taken
// once before the first change and stay as they were: FollowEdge needs the old line after the edge
// itself is gone. edge points at the caller's tag, so a replacement reaches the caller.
struct EdgeState {
  int *edge;
  int L, O, body, def;
  std::array<QZ_tag_t, 2> V;
  TWPoint3 P0, P1;
  TWVector3 d;
};

// Fills V in whatever order the kernel lists the ends, and fails when the edge no longer exists.
bool Reread(EdgeState &s) { return QZ_EDGE_ask_vertices(*s.edge, s.V.data()) == QZ_ERROR_no_errors; }

bool Vanished(int vertex) { return !TWIsEntityOfClass(vertex, TWVertexClass); }

// Phase 1: a tiny gap beside the edge's end closed again.
int CloseTinyGap(EdgeState &s, int k) {
  int relief = 0;
  // The marker alone is not enough: the marked face must also have a history-free relief neighbour
  // lying 1e-6 from s.O, which is the depth of a tiny notch. A relief of real depth is left for
  // the later phases.
  const int x = FirstFaceAt(s.V[k], [&](int f) {
    if (f == s.O || !TWSMHasTemporarySMIndexAttributeValue(f, kTWSMTinyGapMarker)) return false;
    for (int n : TWTopologyOf(f, TWFaceClass))
      if (TWSMIsSTSMBendReliefEntity(n, 0) && std::fabs(TWSMGetTopolDistance(n, s.O) - kTinyDepth) <= kLinearTolerance) {
        relief = n;
        return true;
      }
    return false;
  });
  if (!x) return TW_OK;
  // Held before the offset, because the next step brings the relief face level with s.O and the
  // edge must already be kept from merging by then.
  if (const int e = CommonEdge(x, s.O); e && HoldFromMerging(e, s.def)) return TW_E_FAIL;
  if (Offset(relief, TWSMGetTopolDistance(relief, s.O))) return TW_E_FAIL;
  if (Vanished(s.V[k]) && !Reread(s)) return TW_E_FAIL;
  return TW_OK;
}

// Phase 2: a rip relief at the end taken out. *next: 3 to follow the edge, 4 for the history-free
// reliefs.
int RemoveRipRelief(EdgeState &s, int k, int *next) {
  // Finds the rip relief as a chain of marked faces: a at the vertex, b next to it, c beyond b. A
  // face that is also a history-free relief does not count as a, so phase 4 gets it. With only a
  // and b marked, nothing is changed.
  const int a = FirstFaceAt(s.V[k], [&](int f) {
    return f != s.O && SMSMFaceHasRipReliefAttribute(f) && !TWSMIsSTSMBendReliefEntity(f, 0);
  });
  *next = 3;
  if (!a) {
    *next = 4;
    return TW_OK;
  }
  const int b = FirstFaceAt(a, [&](int f) { return f != s.O && SMSMFaceHasRipReliefAttribute(f); });
  if (!b) {
    (void)TWSMDeleteRipReliefAttribute(a);  // the marker alone goes
    return TW_OK;
  }
  const int c = FirstFaceAt(b, [&](int f) { return f != a && SMSMFaceHasRipReliefAttribute(f); });
  if (!c) return TW_OK;
  double la = 0, lb = 0, lc = 0;
  bool missing = false;
  // The edges shared with the layer face measure the sides. A missing edge stops the loop before
  // lc is set, so lc stays 0, longerC is false and a is the side kept.
  for (auto [face, length] : {std::pair<int, double *>{a, &la}, {b, &lb}, {c, &lc}}) {
    const int e = CommonEdge(face, s.L);
    if (!e) {
      missing = true;
      break;
    }
    if (TWSMGetEdgeLength(e, length)) return TW_E_FAIL;
  }
  const bool longerC = lc > la + kSideLengthTolerance;
  double dc = 0;
  if (longerC) {
    // Measured now because a is deleted further down. The sign tells Offset which way c has to go:
    // negative when the edge between c and b is convex.
    dc = TWSMGetTopolDistance(a, c);
    if (const int e = CommonEdge(c, b); e && TWSMIsEdgeConvexOrReversed(e)) dc = -dc;
  }
  const int kept = longerC ? c : a;
  // Three outcomes. Sides of 2 and 2: b is moved by 2 and fills the notch. Sides of 2 and 3: a and
  // b are deleted, and c stays and is moved by dc. Sides of 3 and 2: c and b are deleted and a
  // stays where it is.
  if (std::fabs(la - lc) < kSideLengthTolerance || missing) {
    (void)TWSMDeleteRipReliefAttribute(b);  // b becomes a plain face moved out of the way
    if (const int e = CommonEdge(a, s.O); e && HoldFromMerging(e, s.def)) return TW_E_FAIL;
    if (KrMHasMoniker(b) && KrMRemoveMoniker(b, 1) < 0) return TW_E_FAIL;
    if (Offset(b, la)) return TW_E_FAIL;
  } else if (DeleteAndHeal(s.body, longerC ? std::initializer_list<int>{a, b} : std::initializer_list<int>{c, b})) {
    return TW_E_FAIL;
  }
  if (TWIsEntityOfClass(kept, TWFaceClass)) (void)TWSMDeleteRipReliefAttribute(kept);  // it may carry none by now
  if (longerC && Offset(c, dc)) return TW_E_FAIL;
  return TW_OK;
}

// Phase 3: when the end vertex went, the edge that runs on through the other end.
int FollowEdge(EdgeState &s, int k) {
  // As long as the end vertex lives, the edge still ends there and V needs no repair. Otherwise W,
  // the opposite end, is the fixed point for finding the edge again.
  if (!Vanished(s.V[k])) return TW_OK;
  const QZ_tag_t W = s.V[1 - k];
  const int err = QZ_EDGE_ask_vertices(*s.edge, s.V.data());
  if (err == QZ_ERROR_not_an_entity) {
    TWKernelArray<QZ_tag_t> edges;
    TWKernelArray<QZ_logical_t> senses;
    int n = 0;
    if (QZ_VERTEX_ask_oriented_edges(W, &n, edges.out(), senses.out())) return TW_E_FAIL;
    for (int i = 0; i < n; ++i) {
      std::array<QZ_tag_t, 2> v{};
      if (QZ_EDGE_ask_vertices(edges[i], v.data())) continue;
      TWPoint3 Q;
      if (!Point(v[0] == W ? v[1] : v[0], &Q)) continue;
      const TWVector3 q = TWUnitVector(Q - s.P0);
      // Both directions are measured from the old P0. With P0 at 0 and P1 at 10 on a line, an edge
      // that grew past the first end to -1 gives -1 and is taken for k = 0; one that grew past the
      // second end to 12 gives +1 and is taken for k = 1.
      const bool along = k == 0 ? std::fabs(TWDot(q, s.d) + 1) < kLinearTolerance
                                : std::fabs(1 - TWDot(q, s.d)) < kLinearTolerance;
      if (along) {
        *s.edge = edges[i];
        break;
      }
    }
    // If no edge matched, the tag is still the dead one, so this reread fails and with it the
    // whole call.
    if (!Reread(s)) return TW_E_FAIL;
  } else if (err) {
    return TW_E_FAIL;
  }
  if (s.V[0] == W || s.V[1] == W) {
    s.V[k] = s.V[0] == W ? s.V[1] : s.V[0];
    s.V[1 - k] = W;
  } else {
    TWPoint3 a, b;
    if (!Point(s.V[0], &a) || !Point(s.V[1], &b)) return TW_E_FAIL;
    // Neither end is W, so the old direction settles the order: V[0] to V[1] must run along d. For
    // k = 1 the two swaps work together: ends already along d are swapped twice and stay, ends
    // against d are swapped once.
    const double along = TWDot(b - a, s.d);
    const bool first = k == 0 ? along > 0 : along < 0;
    if (!first) std::swap(s.V[0], s.V[1]);
    if (k == 1) std::swap(s.V[0], s.V[1]);
  }
  return TW_OK;
}

// Phase 4: a stale history-free relief at the end removed. *done when this end is finished.
int RemoveStaleRelief(EdgeState &s, int k, bool *done) {
  *done = false;
  const auto relief = [&](int f) { return f != s.O && TWSMIsSTSMBendReliefEntity(f, 0); };
  const int a = FirstFaceAt(s.V[k], relief);
  if (!a) return TW_OK;
  *done = true;
  // Any history-free relief at the vertex has finished this end by now, even where the returns
  // below change nothing, so no new relief is cut on top of it.
  const int b = FirstFaceAt(a, relief);
  if (!b) return TW_OK;
  const int c = FirstFaceAt(b, [&](int f) { return f != a && TWSMIsSTSMBendReliefEntity(f, 0); });
  if (!c) {
    const int e = CommonEdge(a, b);
    if (!e || !TWSMIsEdgeConvexOrReversed(e)) return TW_OK;
    TWPoint3 p;
    if (!Point(s.V[k], &p)) return TW_E_FAIL;
    // A relief of two faces: b is moved back by its distance to the vertex, and only then loses
    // its relief attribute and has its names settled.
    if (Offset(b, -TWSMGetTopolDistance(b, s.V[k]))) return TW_E_FAIL;
    if (KrMDeleteSTSMBendReliefAttribute(1, &b) < 0) return TW_E_FAIL;
    if (const int r = KrMSettleReferenceSheetMonikers(b); r < 0) return r;
    return TW_OK;
  }
  const int e = CommonEdge(c, b);
  if (!e || !TWSMIsEdgeConvexOrReversed(e)) return TW_OK;
  // A relief of three faces: b and c are healed away, and a, which survives, is turned back into
  // an ordinary face.
  if (DeleteAndHeal(s.body, {b, c})) return TW_E_FAIL;
  if (KrMDeleteSTSMBendReliefAttribute(1, &a) < 0) return TW_E_FAIL;
  if (const int r = KrMSettleReferenceSheetMonikers(a); r < 0) return r;
  return TW_OK;
}

// Phase 5: a relief cut afresh at the end from the bend's relief values.
int CutNewRelief(EdgeState &s, int k, int bend) {
  // The side face to cut beside: planar, at the vertex, and touching both s.O and the layer face.
  // Without one, or when it does not meet s.O at a concave right angle, the end is left without a
  // relief and that counts as success.
  const int x = FirstFaceAt(s.V[k], [&](int f) {
    return f != s.O && TWVYIsPlanar(f) && TWSMIsFaceOfEntity(s.O, f) && TWSMIsFaceOfEntity(s.L, f);
  });
  if (!x) return TW_OK;
  const int e = CommonEdge(s.O, x);
  TWVector3 nx, no;
  if (!e || !TWSMIsEdgeConcave(e) || !TWGetFaceUnitNormal(x, &nx) || !TWGetFaceUnitNormal(s.O, &no) ||
      std::fabs(TWDot(nx, no)) > kLinearTolerance)
    return TW_OK;
  int kind = kDefaultKind;
  double width = kSmallestWidth, depth = 0;
  if (!TWSMBendHasBendReliefAttribute(bend, &kind, &width, &depth)) kind = kDefaultKind, width = kSmallestWidth, depth = 0;
  // A bend without relief values has kind 51 and depth 0, which makes it tiny: the tool is cut
  // 1e-6 deep, since a depth of 0 would leave no notch. Kind 52 is never tiny and passes its depth
  // on as it is.
  const bool tiny = depth < kLinearTolerance && kind != kTinyKind;
  int tool = 0;
  if (TWSMMakeReliefTool(*s.edge, s.V[k], kind, width, tiny ? kTinyDepth : depth, &tool) < 0 || !tool)
    return TW_E_FAIL;
  CTWScratchBody toolOwner(tool);
  int deleted = 0;
  if (QZ_ENTITY_delete_attribs(e, s.def, &deleted)) return TW_E_FAIL;
  width = std::max(width, kSmallestWidth);
  // The side face moves back by the relief width, but no further than the curved neighbour's
  // surface seen from the vertex along nx. With width 2, a surface 0.5 away gives h = -0.5, and
  // one 3 away leaves h = -2.
  double h = -width;
  const int y = FirstFaceAt(x, [&](int f) { return f != s.O && !TWVYIsPlanar(f); });
  TWPoint3 Pk;
  if (y && Point(s.V[k], &Pk)) {
    QZ_tag_t surface = 0;
    double at[3], along[3], hit[3];
    TWWrite(Pk, at);
    TWWrite(nx, along);
    if (QZ_FACE_ask_surf(y, &surface) == QZ_ERROR_no_errors && surface &&
        TWSMProjectPointOnSurfaceAlongVector(surface, at, along, hit) == TW_OK) {
      const double reach = TWDistance(Pk, TWPointFrom(hit));
      if (reach < width) h = -reach;
    }
  }
  if (Offset(x, h)) return TW_E_FAIL;
  TAG_LIST bottoms, atVertex;
  // The tool's marked faces are looked up before the subtraction consumes the tool; isFace checks
  // afterwards which of these tags live on as faces of the part.
  if (const int r = KrMSMFindAttributeWithThisId(tool, kToolBottom, &bottoms); r < 0) return r;
  if (const int r = KrMSMFindAttributeWithThisId(tool, kToolAtVertex, &atVertex); r < 0) return r;
  const int bottom = bottoms.count() ? bottoms[0] : 0, side = atVertex.count() ? atVertex[0] : 0;
  int toolTag = toolOwner.Get(), target = s.body;
  bool hasResult = false;
  if (TW_BODY_boolean(&toolTag, &target, QZ_boolean_subtract_c, nullptr, 1, &hasResult)) return TW_E_FAIL;
  toolOwner.Release();  // consumed
  const auto isFace = [&](int f) { return f && TWIsEntityOfClass(f, TWFaceClass) && TWSMIsFaceOfEntity(s.body, f); };
  if (tiny) {
    // A micrometre notch can be lost inside the kernel's tolerances while the subtraction still
    // answers success: without its bottom and wall there is no relief, only a disturbed side.
    if (!isFace(bottom) || !isFace(side)) return TW_E_FAIL;
    if (const int c = CommonEdge(s.O, side); c && HoldFromMerging(c, s.def)) return TW_E_FAIL;
    // Takes back the 1e-6 the notch was cut with, so the bottom stays a separate face while the
    // relief has in effect no depth.
    if (Offset(bottom, kTinyDepth)) return TW_E_FAIL;
  }
  TWSMFaceSetRecord record{};
  record.kind = kind;
  record.width = width;
  // The depth the bend asked for, not the 1e-6 of a tiny cut; the width is the one raised to the
  // smallest width.
  record.depth = depth;
  if (isFace(x)) record.faces.insert(x);
  if (!tiny && isFace(side)) record.faces.insert(side);
  if (isFace(bottom)) record.faces.insert(bottom);
  TAG_LIST bends;
  bends.add(bend);
  if (KrMCreateSTSMBendReliefAttribute(&bends, &record)) return TW_E_FAIL;
  if (Vanished(s.V[k])) {
    if (!Reread(s)) return TW_E_FAIL;
    const QZ_tag_t other = s.V[1 - k];
    if (s.V[0] == other || s.V[1] == other) s.V[k] = s.V[0] == other ? s.V[1] : s.V[0];
  }
  return TW_OK;
}

}  // namespace

int TWSMIsEdgeConvexOrReversed(int edge) {
  int kind = 0;
  if (TWFindEdgeConvexity(edge, &kind)) return 0;
  if (kind == kConvex) return 1;
  if (kind != 1) return 0;
  std::vector<int> faces;
  double mid[3];
  if (TWAskKernelList(QZ_EDGE_ask_faces, edge, &faces) || faces.size() != 2 || TWSMGetEdgeMidPoint(edge, mid))
    return 0;
  double a[3], b[3];
  if (TWGetFaceNormalAtPoint(faces[0], mid, a) != 1 || TWGetFaceNormalAtPoint(faces[1], mid, b) != 1) return 0;
  // Faces folded back on each other have normals with a product near -1 and count as reversed;
  // faces that run on smoothly give about 1 and do not.
  return TWDot(TWVectorFrom(a), TWVectorFrom(b)) < 0 ? 1 : 0;
}

// A failed query also gives 0, so 0 does not prove that the edge is convex or smooth.
int TWSMIsEdgeConcave(int edge) {
  int kind = 0;
  return !TWFindEdgeConvexity(edge, &kind) && kind == kConcave ? 1 : 0;
}

int TWSMIsThicknessFaceBetweenBends(int face) {
  if (TWSMHasSMLayerFaceAttribute(face, nullptr)) return 0;
  bool ok = false;
  const std::vector<int> neighbours = TWTopologyOf(face, TWFaceClass, &ok);
  if (!ok) return 0;
  bool bend = false;
  for (int n : neighbours) {
    // One sheet-metal neighbour rules the face out, even when a bend was already found.
    if (TWSMHasSMFaceAttribute(n, nullptr)) return 0;
    bend = bend || TWSMHasSMBendAttribute(n, nullptr);
  }
  return bend ? 1 : 0;
}

// Reads the edge's faces, ends and direction once, then runs the phases for one end after the
// other. The order matters: gaps and rip reliefs go first because closing them can destroy the end
// vertex or the edge, and the later phases look for faces around s.V[k].
int TWSTSMRebuildBendReliefAtEdge(int *edge, int bend) {
  if (!edge || !*edge) return TW_E_FAIL;
  EdgeState s{};
  s.edge = edge;
  s.L = TWSMGetLayerFaceOfEdge(*edge);
  s.O = s.L ? TWSMGetOtherFaceOfEdge(*edge, s.L) : 0;
  QZ_tag_t body = 0;
  s.def = NoMergeDef();
  // Everything the phases rely on is checked before the partition mark is set, so a failure here
  // has nothing to undo.
  if (!s.L || !s.O || QZ_FACE_ask_body(s.L, &body) || !body || !s.def || !Reread(s) || !Point(s.V[0], &s.P0) ||
      !Point(s.V[1], &s.P1))
    return TW_E_FAIL;
  s.body = body;
  s.d = TWUnitVector(s.P1 - s.P0);
  // A failure at either end gives the part back as it came, the first end's work included.
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(body);
  if (!mark.Valid()) return TW_E_FAIL;
  // FollowEdge may put an edge in *edge that exists only through the changes, so the tag given is
  // restored together with the rollback.
  const int given = *edge;
  const auto fail = [&](int status) {
    (void)mark.RollBack();
    *edge = given;
    return status;
  };
  int status = TW_OK;
  for (int k = 0; k < 2; ++k) {
    if (CloseTinyGap(s, k)) return fail(TW_E_FAIL);
    int next = 3;
    if (RemoveRipRelief(s, k, &next)) return fail(TW_E_FAIL);
    // Skipped when no rip relief was found at this end (next is 4).
    if (next == 3 && FollowEdge(s, k)) return fail(TW_E_FAIL);
    bool done = false;
    status = RemoveStaleRelief(s, k, &done);
    if (status < 0) return fail(status);
    if (done) continue;
    status = CutNewRelief(s, k, bend);
    if (status < 0) return fail(status);
  }
  (void)mark.Commit();  // a mark left behind changes nothing in the part
  return status;
}
