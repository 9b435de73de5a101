/*
 * Builds wire bodies from sets of edges and judges such sets by trying to build one. Making a wire
 * copies the edges, so each copy is paired with its source by position; the naming and, on
 * request, the vertex precisions are then carried over by that pairing. The tests build a scratch
 * wire and ask whether it is open or closed. Their answers differ in sense: TWIsEdgeSetManifold
 * and KrMHasEdgeSetBranchVertex return 1 for yes, while the KrMTest functions,
 * KrMIsEdgeSetManifoldWire and KrMIsSinglePeriodicCurveBody return 0 for yes.
 */
#include "loft/wire_edges.h"

#include <qz/qz.h>

#include <algorithm>
#include <new>
#include <vector>

#include "base/common.h"
#include "base/debug_switches.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/wide_string.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/wire_body_report.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/naming_transfer.h"
#include "math/tolerances.h"

namespace {

// Used for the wire that is handed out; ImprintedWire and TWIsEdgeSetManifold join edges with
// tolerances of their own.
constexpr double kWireTolerance = tw::kKernelFitTolerance;

QZ_class_t ClassOf(int entity) {
  QZ_class_t cls = 0;
  return QZ_ENTITY_ask_class(entity, &cls) ? 0 : cls;
}

// The one valid entry of a set that holds exactly one, else 0.
int OnlyEntry(const TAG_LIST *set) {
  if (!set || set->valid_count() != 1) return 0;
  for (int i = 0; i < set->count(); ++i)
    if ((*set)[i]) return (*set)[i];
  return 0;
}

// The body is made from a new point at the vertex's position, so the vertex and its own body are
// not touched.
int MinimumBodyAtVertex(int vertex, int *body) {
  double at[3];
  if (TWGetVertexPointChecked(vertex, at)) return TW_E_FAIL;
  QZ_POINT_sf_t sf{TWToKernel(at)};
  QZ_tag_t point = 0;
  if (QZ_POINT_create(&sf, &point) || QZ_POINT_make_minimum_body(point, body)) return TW_E_FAIL;
  return TW_OK;
}

// A failed query counts as not closed, so TWMakeWireFromEdges then leaves the wire without a face.
bool IsClosedWire(int wire) {
  int open = 0, a = 0, b = 0;
  return TWisOpenWire(wire, &open, &a, &b) == 0 && !open;
}

// Makes the partition of the entity current and restores the previous one when it leaves scope.
class CPartitionScope {
 public:
  explicit CPartitionScope(int entity) {
    QZ_tag_t partition = 0;
    if (QZ_SESSION_ask_curr_partition(&saved_) || QZ_ENTITY_ask_partition(entity, &partition) || !partition) return;
    // Remembers whether the switch really happened. If the entity is already in the current
    // partition, or a query fails, nothing is changed and the destructor has nothing to restore.
    set_ = partition != saved_ && QZ_PARTITION_set_current(partition) == QZ_ERROR_no_errors;
  }
  ~CPartitionScope() {
    if (set_) (void)QZ_PARTITION_set_current(saved_);  // nothing to report from a destructor
  }

 private:
  QZ_tag_t saved_ = 0;
  bool set_ = false;
};

// The precision of a vertex, never below the linear tolerance.
double PrecisionOf(int vertex) {
  double p = tw::kLinearTolerance;
  if (QZ_VERTEX_ask_precision(vertex, &p) || p < tw::kLinearTolerance) p = tw::kLinearTolerance;
  return p;
}

// The new edge's vertices take the precisions of the source edge's vertices they lie on.
void KeepVertexPrecisions(int source, int copy) {
  QZ_tag_t sv[2] = {0, 0}, cv[2] = {0, 0};
  // An edge without vertices, such as a full circle, has no precisions to pass on.
  if (QZ_EDGE_ask_vertices(source, sv) || QZ_EDGE_ask_vertices(copy, cv) || !sv[0] || !cv[0]) return;
  double s0[3], c0[3], c1[3];
  if (TWGetVertexPointChecked(sv[0], s0) || TWGetVertexPointChecked(cv[0], c0) || TWGetVertexPointChecked(cv[1], c1))
    return;
  // All four precisions are read before any is set. Two ends count as the same point within the
  // sum of their precisions, so 0.001 and 0.002 allow a gap of 0.003. The copy may run against its
  // source, in which case the values are set crosswise; if neither end of the copy meets the
  // source's start, nothing is set.
  const double ps0 = PrecisionOf(sv[0]), ps1 = PrecisionOf(sv[1]);
  const double pc0 = PrecisionOf(cv[0]), pc1 = PrecisionOf(cv[1]);
  const TWPoint3 start = TWPointFrom(s0);
  // Precision is a hint to later operations; a refusal leaves the kernel's own.
  if (TWDistance(TWPointFrom(c0), start) <= pc0 + ps0) {
    (void)QZ_VERTEX_set_precision(cv[0], ps0);
    (void)QZ_VERTEX_set_precision(cv[1], ps1);
  } else if (TWDistance(TWPointFrom(c1), start) <= pc1 + ps0) {
    (void)QZ_VERTEX_set_precision(cv[1], ps0);
    (void)QZ_VERTEX_set_precision(cv[0], ps1);
  }
}

// The midpoint of the edge's interval.
bool MidPoint(int edge, TWPoint3 *mid) {
  // This is the middle in the curve's parameter, which need not be the middle of its length.
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  QZ_VECTOR_t ends[2], p;
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 1;
  if (QZ_EDGE_ask_geometry(edge, 1, &curve, &cls, ends, &interval, &sense) ||
      QZ_CURVE_eval(curve, 0.5 * (interval.value[0] + interval.value[1]), 0, &p))
    return false;
  *mid = TWPointFrom(p);
  return true;
}


// The copy of each source among the products (0 for a source without one); false when one
// product stands for two sources, which then cannot both name it.
bool PairCopies(const std::vector<int> &sources, const TWKernelArray<QZ_tag_t> &products, std::vector<int> *made) {
  // The products are searched in their own order and the first one lying on the source is taken.
  // With sources 11 and 12 on top of each other and products 31 and 32, source 11 takes 31, source
  // 12 meets 31 first as well, and the result is false.
  made->assign(sources.size(), 0);
  for (size_t k = 0; k < sources.size(); ++k) {
    for (QZ_tag_t product : products) {
      if (!KrMEdgesLieTogether(sources[k], product)) continue;
      if (std::find(made->begin(), made->end(), static_cast<int>(product)) != made->end()) return false;
      (*made)[k] = product;
      break;
    }
  }
  return true;
}

// A wire body of copies of the set's edges, or 0 when an entry is not an edge or they do not
// make one wire. The kernel's wire maker stands in for imprinting the edges one by one on an
// empty body: it joins them where they meet and refuses branches and gaps alike, and closes a
// loop where the imprint would make a face of it.
int ImprintedWire(const TAG_LIST *edges, bool keepPrecision) {
  std::vector<int> set;
  for (int i = 0; i < edges->count(); ++i) {
    const int edge = (*edges)[i];
    if (!edge) continue;
    // One entry of another class refuses the whole set; it is not skipped.
    if (ClassOf(edge) != QZ_CLASS_edge) return 0;
    set.push_back(edge);
  }
  if (set.empty()) return 0;
  const QZ_EDGE_make_wire_body_o_t options{.o_t_version = 1, .allow_disjoint = 0, .tolerance = tw::kLinearTolerance};
  // Holds the new body until Release hands it to the caller.
  CTWScratchBody body;
  TWKernelArray<QZ_tag_t> products;
  if (QZ_EDGE_make_wire_body(static_cast<int>(set.size()), set.data(), &options, body.Out(), products.count_out(),
                             products.out()))
    return 0;
  // A failed pairing costs only the precisions; the wire itself is still returned.
  if (keepPrecision) {
    std::vector<int> made;
    if (PairCopies(set, products, &made))
      for (size_t k = 0; k < set.size(); ++k)
        if (made[k]) KeepVertexPrecisions(set[k], made[k]);
  }
  return body.Release();
}

}  // namespace

// The midpoints tell apart edges that share both ends, such as the two halves of a circle.
bool KrMEdgesLieTogether(int a, int b) {
  TWPoint3 ma, mb;
  return KrMAreEdgesGeometricallyEqual(a, b) && MidPoint(a, &ma) && MidPoint(b, &mb) && TWMathPointsEqual(ma, mb);
}

// On success the caller's list is replaced by the copies, in the order of the sources, with 0 for
// a source without a copy. The two optional arrays, filled only when both are asked for, hold the
// same pairing; they come from new[] and belong to the caller. A set of one vertex takes a short
// way out: it becomes a minimum body, and neither the list nor the arrays are written.
int TWMakeWireFromEdges(TAG_LIST *edges, const TWWireFromEdgesOptions &options, int *wire, int **sourceEdges,
                        int **newEdges) {
  if (!edges || !wire) return TW_E_FAIL;
  *wire = 0;
  const int only = OnlyEntry(edges);
  if (only && ClassOf(only) == QZ_CLASS_vertex) {
    if (MinimumBodyAtVertex(only, wire) == TW_OK) return TW_OK;
    TWTraceError(0, 0, TW_E_FAIL, nullptr, __FILE__, __LINE__, "TWMakeWireFromEdges");
    return TW_E_FAIL;
  }
  std::vector<int> input;
  // Empty slots are dropped here, so the lists and arrays handed back are as long as the number of
  // valid entries.
  for (int i = 0; i < edges->count(); ++i)
    if ((*edges)[i]) input.push_back((*edges)[i]);
  if (input.empty()) return TW_E_FAIL;
  const int n = static_cast<int>(input.size());
  std::vector<int> made(n, 0);
  QZ_EDGE_make_wire_body_o_t wireOptions{.o_t_version = 1,
                                         .allow_disjoint = options.allowDisjoint ? 1 : 0,
                                         .tolerance = kWireTolerance};
  if (TWGetDebugSwitchValue(kTWSwitchCorvexProblemReports))
    TWWriteEdgeMakeWireBodyProblemReport(n, input.data(), &wireOptions, nullptr);
  TWKernelArray<QZ_tag_t> products;
  if (TW_QZ_EDGE_make_wire_body(n, input.data(), &wireOptions, wire, products.count_out(), products.out())) {
    TWTraceError(0, 0, TW_E_FAIL, nullptr, __FILE__, __LINE__, "TWMakeWireFromEdges");
    *wire = 0;
    return TW_E_FAIL;
  }
  // Owns the wire while the pairing and the arrays can still fail; each early return up to the
  // release below drops the body and also nulls the caller's tag.
  CTWScratchBody held(*wire);
  // The kernel lists the copies in the wire's order: each is paired with its source by place.
  if (!PairCopies(input, products, &made)) {
    TWTraceError(0, 0, TW_E_FAIL, nullptr, __FILE__, __LINE__, "TWMakeWireFromEdges");
    *wire = 0;
    return TW_E_FAIL;
  }
  // A naming failure does not undo the wire: the loop goes on, and the error is returned with the
  // finished result.
  int result = TW_OK;
  for (int k = 0; k < n; ++k) {
    const int product = made[k];
    if (!product) continue;
    if (options.copyNaming) {
      const int copied = KrMCopyMonikerTableAndSegmentId(input[k], product, options.namingOwner, options.namingId);
      if (copied) result = copied;
      if (KrMCopyThickenTrackAttributes(input[k], product)) result = TW_E_FAIL;
    }
  }
  if (sourceEdges && newEdges) {
    *sourceEdges = new (std::nothrow) int[n];
    *newEdges = new (std::nothrow) int[n];
    // If one array is missing both are released, since they are of use only as a pair; delete[]
    // accepts the null one.
    if (!*sourceEdges || !*newEdges) {
      delete[] *sourceEdges;
      delete[] *newEdges;
      *sourceEdges = *newEdges = nullptr;
      *wire = 0;
      return TW_E_OUTOFMEMORY;
    }
    std::copy(input.begin(), input.end(), *sourceEdges);
    std::copy(made.begin(), made.end(), *newEdges);
  }
  TAG_LIST copies;
  for (int e : made) copies.add_no_check(e);
  *edges = copies;
  // From here on the wire belongs to the caller.
  held.Release();
  TW_BODY_save_to_file(*wire, "ImprintedWire");
  QZ_logical_t general = 0;
  // A face is made only for a closed wire and only while general topology is off in the session.
  // Otherwise the result stays a plain wire, and that is not an error.
  if (options.makeSheet && QZ_SESSION_ask_general_topology(&general) == QZ_ERROR_no_errors && !general &&
      IsClosedWire(*wire)) {
    const QZ_tag_t first[1] = {made[0]};
    const QZ_logical_t sense[1] = {1};
    QZ_tag_t face[1] = {0};
    if (QZ_EDGE_make_faces_from_wire(1, first, sense, nullptr, face)) {
      TWTraceError(0, 0, TW_E_FAIL, nullptr, __FILE__, __LINE__, "TWMakeWireFromEdges");
      return TW_E_FAIL;
    }
    if (options.fitSurface) {
      int local = 0;
      // Filling a hole works on the body and passes the naming owner along; the plain fit attaches
      // a surface to the new face alone.
      const int fitted = options.fillHole ? TW_SHEET_fit_geometry_new1(wire, options.namingOwner, options.namingId, nullptr)
                                          : QZ_FACE_attach_surf_fitting(face[0], 0, &local);
      if (fitted) {
        TWTraceError(0, 0, fitted, nullptr, __FILE__, __LINE__, "TWMakeWireFromEdges");
        return TW_E_FAIL;
      }
      TW_BODY_save_to_file(*wire, "ImprintedWireWithGeom");
    }
  }
  return result;
}

// The caller owns the returned body; 0 stands for a missing list and for a set that makes no
// single wire.
int KrMMakeWireByImprintingEdges(const TAG_LIST *edges) { return edges ? ImprintedWire(edges, false) : 0; }

// Returns 0 when the edges form one open wire. A closed wire, an empty set and a kernel failure
// all give 1, so 1 does not mean closed.
int KrMTestEdgeSetOpenWire(const TAG_LIST *edges) {
  if (!edges || edges->valid_count() == 0) return 1;
  // A single entry may sit behind empty slots, so it is looked up first; otherwise the first slot
  // decides the partition.
  CPartitionScope partition(OnlyEntry(edges) ? OnlyEntry(edges) : (*edges)[0]);
  // Declared after the partition scope, so it is destroyed first, while the edges' partition is
  // still current.
  CTWScratchBody body(ImprintedWire(edges, false));
  if (!body.Get()) return 1;
  int type = 0, open = 0, a = 0, b = 0;
  if (QZ_BODY_ask_type(body.Get(), &type) || type != QZ_BODY_type_wire_c) return 1;
  return TWisOpenWire(body.Get(), &open, &a, &b) == 0 && open ? 0 : 1;
}

// Returns 0 when the edges form one wire, which must also be closed if that is asked for.
// KrMTestEdgeSetOpenWire differs in wanting an open wire.
int KrMTestEdgeSetWireByImprint(bool requireClosed, const TAG_LIST *edges, bool keepVertexPrecision) {
  if (!edges || edges->valid_count() == 0) return 1;
  const int only = OnlyEntry(edges);
  // A single vertex passes even when a closed wire is required.
  if (only && ClassOf(only) == QZ_CLASS_vertex) return 0;
  CPartitionScope partition((*edges)[0]);
  CTWScratchBody body(ImprintedWire(edges, keepVertexPrecision));
  if (!body.Get()) return 1;
  int type = 0;
  if (QZ_BODY_ask_type(body.Get(), &type) || type != QZ_BODY_type_wire_c) return 1;
  if (!requireClosed) return 0;
  int open = 0, a = 0, b = 0;
  return TWisOpenWire(body.Get(), &open, &a, &b) == 0 && !open ? 0 : 1;
}

// Returns 1 when the edges join into one wire within the tolerance, and also close if that is
// required; a null or empty set gives 0.
int TWIsEdgeSetManifold(const TAG_LIST *edges, int requireClosed, const double *tolerance) {
  if (!edges) return 0;
  std::vector<int> set;
  for (int i = 0; i < edges->count(); ++i)
    if ((*edges)[i]) set.push_back((*edges)[i]);
  if (set.empty()) return 0;
  // Disjoint pieces are refused, so two separate loops do not pass.
  QZ_EDGE_make_wire_body_o_t options{.o_t_version = 1,
                                     .allow_disjoint = 0,
                                     .tolerance = tolerance ? *tolerance : tw::kPointTolerance};
  if (TWGetDebugSwitchValue(SWITCH_GENERATE_ATP)) {
    const TWWideString name("TWIsEdgeSetManifold");
    TWWriteEdgeMakeWireBodyProblemReport(static_cast<int>(set.size()), set.data(), &options, &name);
  }
  CTWScratchBody wire;
  TWKernelArray<QZ_tag_t> made;
  if (TW_QZ_EDGE_make_wire_body(static_cast<int>(set.size()), set.data(), &options, wire.Out(), made.count_out(),
                                made.out()))
    return 0;
  TW_BODY_save_to_file(wire.Get(), "validationbody");
  if (!requireClosed) return 1;
  int open = 0, a = 0, b = 0;
  return TWisOpenWire(wire.Get(), &open, &a, &b) == 0 && !open ? 1 : 0;
}

// Looks for a vertex where more than two edges of the set meet. It compares vertex tags, so edges
// that merely touch in space without sharing a vertex are not noticed here. A kernel failure
// counts as a branch.
int KrMHasEdgeSetBranchVertex(const TAG_LIST *edges) {
  if (!edges) return 0;
  std::vector<QZ_tag_t> vertices;
  for (int i = 0; i < edges->count(); ++i) {
    if (!(*edges)[i]) continue;
    QZ_tag_t v[2] = {0, 0};
    if (QZ_EDGE_ask_vertices((*edges)[i], v)) return 1;
    // Each vertex is kept once, although neighbouring edges both report it.
    for (QZ_tag_t x : v)
      if (x && std::find(vertices.begin(), vertices.end(), x) == vertices.end()) vertices.push_back(x);
  }
  for (QZ_tag_t vertex : vertices) {
    TWKernelArray<QZ_tag_t> at;
    if (QZ_VERTEX_ask_oriented_edges(vertex, at.count_out(), at.out(), nullptr)) return 1;
    // Edges at the vertex that are outside the set do not count: a corner of a cube has three
    // edges, but a set holding one face's outline meets only two of them there.
    int inSet = 0;
    for (QZ_tag_t e : at)
      if (edges->find(e) >= 0) ++inSet;
    if (inSet > 2) return 1;
  }
  return 0;
}

// The cheap look at shared vertices comes first; the scratch wire is built only if no branch was
// found. A single vertex passes at once, whatever requireClosed says.
int KrMIsEdgeSetManifoldWire(const TAG_LIST *edges, int requireClosed) {
  const int only = OnlyEntry(edges);
  if (only && ClassOf(only) == QZ_CLASS_vertex) return 0;
  return KrMHasEdgeSetBranchVertex(edges) == 1 || TWIsEdgeSetManifold(edges, requireClosed) == 0 ? 1 : 0;
}

// Returns 0 for a body with one edge on a closed, periodic curve, 1 for other bodies, and
// TW_E_FAIL when the kernel cannot answer or the body has no edge.
int KrMIsSinglePeriodicCurveBody(int body) {
  QZ_tag_t edge = 0, curve = 0;
  if (QZ_BODY_ask_first_edge(body, &edge) || !edge || QZ_EDGE_ask_curve(edge, &curve) || !curve) return TW_E_FAIL;
  QZ_PARAM_sf_t param{};
  if (QZ_CURVE_ask_param(curve, &param)) return TW_E_FAIL;
  // The curve of the first edge can settle the answer before the edges are counted.
  if (param.closure != QZ_PARAM_closed_c) return 1;
  TWKernelArray<QZ_tag_t> all;
  if (QZ_BODY_ask_edges(body, all.count_out(), all.out())) return TW_E_FAIL;
  return all.count() == 1 && param.periodic == QZ_PARAM_periodic_yes_c ? 0 : 1;
}

// A set with several entries, or with one that is not an edge, is not an error: the flag stays
// false and the call succeeds. The flag is also false when the type query fails.
int HasASinglePeriodicEdge(const TAG_LIST *edges, bool *flag) {
  *flag = false;
  const int only = OnlyEntry(edges);
  if (!only || ClassOf(only) != QZ_CLASS_edge) return TW_OK;
  // Every topology but open sets the flag, so a closed edge with a vertex counts as well as one
  // without.
  QZ_EDGE_type_t type{};
  if (QZ_EDGE_ask_type(only, &type)) return TW_E_FAIL;
  *flag = type.topology != QZ_EDGE_open_c;
  return TW_OK;
}

// The count of valid entries is set before the kernel is asked about fins. If a query fails, its
// code is returned and the laminar count covers only the edges before it.
int KrMCountLaminarEdges(const TAG_LIST *edges, int *edgeCount, int *laminarCount) {
  *edgeCount = edges ? edges->valid_count() : 0;
  *laminarCount = 0;
  // Its own code lets a caller tell an empty set from one without laminar edges.
  if (*edgeCount == 0) return KrMEmptyEdgeSet;
  for (int i = 0; i < edges->count(); ++i) {
    if (!(*edges)[i]) continue;
    TWKernelArray<QZ_tag_t> fins;
    const int err = QZ_EDGE_ask_fins((*edges)[i], fins.count_out(), fins.out());
    if (err) return err;
    // One fin means that the edge bounds a face on one side only; an edge between two faces has
    // two and is not counted.
    if (fins.count() == 1) ++*laminarCount;
  }
  return TW_OK;
}
