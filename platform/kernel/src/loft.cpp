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
  std::vector<Chain> chains(n);
  for (int i = 0; i < n; ++i) {
    ChainFault f = chain_of(s, profiles[i], starts ? starts[i] : 0, &chains[i]);
    if (f == ChainFault::bad_start) return refuse(QZ_loft_status_bad_vertex_c, starts[i]);
    if (f != ChainFault::none || chains[i].sheet != chains[0].sheet) return refuse(QZ_loft_status_bad_profile_c, profiles[i]);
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
  copies.reserve(n);
  for (const Chain &c : chains) {
    copies.emplace_back(c.wire(), Standard_True);
    maker.AddWire(TopoDS::Wire(copies.back().Shape()));
  }
  try {
    maker.Build();
    if (!maker.IsDone()) return refuse(QZ_loft_status_failed_c, 0);
  } catch (const Standard_Failure &) {
    return refuse(QZ_loft_status_failed_c, 0);
  }
  finish_swept_body(
      s, maker.Shape(), {chains[0]}, !o || o->simplify != QZ_sweep_simplify_no_c, QZ_loft_status_invalid_c,
      [&](size_t, size_t k) {
        TopTools_ListOfShape l;
        TopoDS_Shape f = maker.GeneratedFace(copies[0].ModifiedShape(chains[0].bd->view->edge_shapes[chains[0].edges[k]]));
        if (!f.IsNull()) l.Append(f);
        return l;
      },
      &out.body, &out.tracking, &out.status);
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
    LoftOutcome out = loft(s, n_profiles, profiles, start_vertices, options);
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
