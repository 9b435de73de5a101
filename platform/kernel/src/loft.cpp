// Lofts through profiles. Profiles are brought into step first (start vertices, matches,
// winding) and copied, so the loft takes them exactly in the order given.
#include "local_ops.h"
#include "profile_chains.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>

#include <cstddef>

using namespace qzk;

static_assert(sizeof(QZ_BODY_make_lofted_body_o_t) == 288, "loft options record size");
static_assert(offsetof(QZ_BODY_make_lofted_body_o_t, update) == 268, "loft update token position");

namespace {

constexpr double kLoftTolerance = 1.0e-6;
enum { kNoClamp = 21540 };

struct LoftOutcome {
  int status = QZ_loft_status_ok_c;
  QZ_tag_t fault = 0;
  QZ_tag_t body = 0;
  std::vector<TrackRecord> tracking;
};

// The vertex of a minimum body (a point the loft closes to); null for another body.
TopoDS_Vertex point_profile(const Session &s, QZ_tag_t body) {
  const BodyData *bd = body_data(s, body);
  if (!bd || bd->view->body_type != QZ_BODY_type_minimum_c || bd->view->vertex_shapes.size() != 1) return {};
  return bd->view->vertex_shapes[0];
}

// One record per lofted face, whose sources are the edge of each profile it joins (points have
// none), in profile order; one per cap, whose source is its sheet profile's face. `first` is the
// chain the records of finish_swept_body follow, `ends` the sheet profiles at the two ends.
std::vector<TrackRecord> per_face_records(const std::vector<TrackRecord> &by_edge, const std::vector<Chain> &chains,
                                          const std::vector<const Chain *> &ends) {
  std::vector<TrackRecord> out;
  const Chain &first = chains.front();
  for (const TrackRecord &r : by_edge) {
    if (r.classes.empty()) continue;
    if (r.classes[0] == QZ_CLASS_face) {
      for (size_t c = 0; c < r.products.size() && c < ends.size(); ++c)
        out.push_back(TrackRecord{QZ_TOPOL_track_derive_c, {ends[c]->bd->faces[0]}, {QZ_CLASS_face}, {r.products[c]}});
      continue;
    }
    size_t k = 0;
    while (k < first.edges.size() && first.bd->edges[first.edges[k]] != r.originals[0]) ++k;
    if (k == first.edges.size()) continue;
    TrackRecord joined{QZ_TOPOL_track_derive_c, {}, {}, {}};
    for (const Chain &c : chains) {
      joined.originals.push_back(c.bd->edges[c.edges[k]]);
      joined.classes.push_back(QZ_CLASS_edge);
    }
    for (QZ_tag_t product : r.products) {
      joined.products = {product};
      out.push_back(joined);
    }
  }
  return out;
}

LoftOutcome loft(Session &s, int n, const QZ_tag_t *profiles, const QZ_tag_t *starts,
                 const QZ_BODY_make_lofted_body_o_t *o) {
  LoftOutcome out;
  auto refuse = [&](int status, QZ_tag_t fault) {
    out.status = status;
    out.fault = fault;
    return out;
  };
  if (o) {
    if (o->periodic == QZ_PARAM_periodic_yes_c || o->n_guide_wires > 0) return refuse(QZ_loft_status_unsupported_c, 0);
    for (int clamp : {o->start_clamp, o->end_clamp})
      if (clamp != 0 && clamp != kNoClamp) return refuse(QZ_loft_status_unsupported_c, 0);
  }
  // A point may stand first or last; the sections between are chains.
  const TopoDS_Vertex start_point = point_profile(s, profiles[0]), end_point = point_profile(s, profiles[n - 1]);
  const int lo = start_point.IsNull() ? 0 : 1, hi = end_point.IsNull() ? n : n - 1;
  if (hi - lo < 1) return refuse(QZ_loft_status_bad_profile_c, profiles[0]);
  std::vector<Chain> chains(hi - lo);
  for (int i = lo; i < hi; ++i) {
    Chain &c = chains[i - lo];
    ChainFault f = chain_of(s, profiles[i], starts ? starts[i] : 0, &c);
    if (f == ChainFault::bad_start) return refuse(QZ_loft_status_bad_vertex_c, starts[i]);
    if (f != ChainFault::none || c.sheet != chains[0].sheet) return refuse(QZ_loft_status_bad_profile_c, profiles[i]);
    if ((lo == 1 || hi == n - 1) && !c.closed) return refuse(QZ_loft_status_bad_profile_c, profiles[i]);
  }
  std::vector<QZ_tag_t> faults;
  switch (match_chains(s, chains, o ? o->n_matches : 0, o ? o->matches : nullptr, true, &faults)) {
    case MatchFault::bad_vertex:
      return refuse(QZ_loft_status_bad_vertex_c, faults.empty() ? 0 : faults[0]);
    case MatchFault::unmatched:
      return refuse(QZ_loft_status_unmatched_c, faults.empty() ? 0 : faults[0]);
    case MatchFault::none:
      break;
  }
  const bool solid = chains[0].sheet;
  double tol = o && o->tolerance > 0 ? o->tolerance : kLoftTolerance;
  BRepOffsetAPI_ThruSections maker(solid, n == 2, tol);
  maker.CheckCompatibility(Standard_False);
  std::vector<BRepBuilderAPI_Copy> copies;
  copies.reserve(chains.size() + 2);
  if (!start_point.IsNull()) {
    copies.emplace_back(start_point, Standard_True);
    maker.AddVertex(TopoDS::Vertex(copies.back().Shape()));
  }
  const size_t first_copy = copies.size();
  for (const Chain &c : chains) {
    copies.emplace_back(c.wire(), Standard_True);
    maker.AddWire(TopoDS::Wire(copies.back().Shape()));
  }
  if (!end_point.IsNull()) {
    copies.emplace_back(end_point, Standard_True);
    maker.AddVertex(TopoDS::Vertex(copies.back().Shape()));
  }
  try {
    maker.Build();
    if (!maker.IsDone()) return refuse(QZ_loft_status_failed_c, 0);
  } catch (const Standard_Failure &) {
    return refuse(QZ_loft_status_failed_c, 0);
  }
  std::vector<TrackRecord> by_edge;
  finish_swept_body(
      s, maker.Shape(), {chains[0]}, !o || o->simplify != QZ_sweep_simplify_no_c, QZ_loft_status_invalid_c,
      [&](size_t, size_t k) {
        TopTools_ListOfShape l;
        const TopoDS_Shape edge = copies[first_copy].ModifiedShape(chains[0].bd->view->edge_shapes[chains[0].edges[k]]);
        // The faces an edge of any section made; the older query knows only the first section's edges.
        for (const TopoDS_Shape &g : maker.Generated(edge))
          if (g.ShapeType() == TopAbs_FACE) l.Append(g);
        if (l.IsEmpty())
          if (TopoDS_Shape f = maker.GeneratedFace(edge); !f.IsNull()) l.Append(f);
        return l;
      },
      &out.body, &by_edge, &out.status);
  // The caps, nearer the first section first: the first section's, then the last's (a point has none).
  std::vector<const Chain *> ends;
  if (solid) {
    if (start_point.IsNull()) ends.push_back(&chains.front());
    if (end_point.IsNull()) ends.push_back(&chains.back());
  }
  out.tracking = per_face_records(by_edge, chains, ends);
  return out;
}

}  // namespace

extern "C" QZ_error_t QZ_BODY_make_lofted_body(int n_profiles, const QZ_tag_t *profiles, const QZ_tag_t *start_vertices,
                                               const QZ_BODY_make_lofted_body_o_t *options,
                                               QZ_BODY_lofted_r_t *results) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!results || n_profiles < 2 || !profiles) return QZ_ERROR_bad_argument;
    *results = QZ_BODY_lofted_r_t{};
    for (int i = 0; i < n_profiles; ++i)
      if (QZ_error_t e = need(s, profiles[i], QZ_CLASS_body, nullptr)) return e;
    LoftOutcome out;
    if (QZ_error_t forced = injected_failure("QZ_BODY_make_lofted_body:status")) out.status = forced;
    else out = loft(s, n_profiles, profiles, start_vertices, options);
    results->status = out.status;
    results->fault = out.fault;
    results->body = out.body;
    write_tracking(out.tracking, &results->tracking);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_lofted_r_f(QZ_BODY_lofted_r_t *results) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!results) return QZ_ERROR_no_errors;
    QZ_TOPOL_track_r_f(&results->tracking);
    *results = QZ_BODY_lofted_r_t{};
    return QZ_ERROR_no_errors;
  });
}
