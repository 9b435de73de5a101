// Sweeps of profiles along path wires and swept tools. The profiles are copied before the
// sweep so the new body shares nothing with them; faces are traced back to the profile edges
// that made them through the copies.
#include "explore.h"
#include "local_ops.h"
#include "profile_chains.h"
#include "sweep_laws.h"

#include <qz/qz_ext.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRep_Tool.hxx>
#include <Precision.hxx>
#include <gp_Ax2.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Solid.hxx>

#include <algorithm>
#include <set>

namespace qzk {
namespace {

TopoDS_Shape one_piece(const TopoDS_Shape &s) {
  if (s.IsNull() || (s.ShapeType() != TopAbs_COMPOUND && s.ShapeType() != TopAbs_COMPSOLID)) return s;
  TopoDS_Shape only;
  int n = 0;
  for (TopoDS_Iterator it(s); it.More(); it.Next()) only = it.Value(), ++n;
  return n == 1 ? one_piece(only) : s;
}

}  // namespace

void finish_swept_body(Session &s, TopoDS_Shape shape, const std::vector<Chain> &profiles, bool simplify,
                       int invalid_status, const std::function<TopTools_ListOfShape(size_t, size_t)> &made,
                       QZ_tag_t *body, std::vector<TrackRecord> *tracking, int *status) {
  shape = one_piece(shape);
  if (shape.ShapeType() == TopAbs_SOLID) {
    TopoDS_Solid solid = TopoDS::Solid(shape);
    BRepLib::OrientClosedSolid(solid);
    shape = solid;
  }
  Handle(BRepTools_History) history;
  if (simplify) {
    TopoDS_Shape simpler = simplify_shape(shape, nullptr, &history, nullptr);
    if (!simpler.IsNull()) shape = simpler;
    else history.Nullify();
  }
  if (!shape_is_valid(shape, false)) {
    *status = invalid_status;
    return;
  }
  auto image = [&](const TopoDS_Shape &x) {
    if (!history.IsNull() && !history->Modified(x).IsEmpty()) return history->Modified(x).First();
    return x;
  };
  *body = make_body(s, shape);
  std::set<QZ_tag_t> lateral;
  for (size_t i = 0; i < profiles.size(); ++i)
    for (size_t k = 0; k < profiles[i].edges.size(); ++k) {
      TrackRecord r{QZ_TOPOL_track_derive_c, {profiles[i].bd->edges[profiles[i].edges[k]]}, {QZ_CLASS_edge}, {}};
      for (const TopoDS_Shape &g : made(i, k))
        if (QZ_tag_t f = tag_in_body(s, *body, image(g)); f && std::find(r.products.begin(), r.products.end(), f) == r.products.end())
          r.products.push_back(f), lateral.insert(f);
      if (!r.products.empty()) tracking->push_back(r);
    }
  // Caps: the faces no profile edge made, the one nearer the first profile first.
  if (profiles.front().sheet) {
    const BodyData *bd = body_data(s, *body);
    gp_Pnt from = BRep_Tool::Pnt(TopoDS::Vertex(Explorer(profiles.front().wire(), TopAbs_VERTEX).Current()));
    std::vector<std::pair<double, QZ_tag_t>> caps;
    for (size_t f = 0; f < bd->faces.size(); ++f) {
      if (lateral.count(bd->faces[f])) continue;
      GProp_GProps g;
      BRepGProp::SurfaceProperties(bd->view->face_shapes[f], g);
      caps.push_back({g.CentreOfMass().Distance(from), bd->faces[f]});
    }
    std::sort(caps.begin(), caps.end());
    const Chain &p = profiles.front();
    TrackRecord r{QZ_TOPOL_track_derive_c, {p.bd->faces[0]}, {QZ_CLASS_face}, {}};
    for (auto &c : caps) r.products.push_back(c.second);
    tracking->push_back(r);
  }
}

namespace {

// How closely the faces a twist or scale law shapes are fitted.
constexpr double kLawFit = 1e-6;

struct Profile {
  Chain chain;
  int path_vertex = -1;  // position on the path chain
};

struct SweepRequest {
  std::vector<Profile> profiles;
  Chain path;
  bool parallel = false;
  bool lock = false;
  gp_Dir lock_direction;
  bool simplify = true;
  PathLaw twist, scale;
  std::optional<gp_Pnt> scale_point;  // the point the profile is scaled about, when not on the path
};

struct SweepOutcome {
  int status = QZ_sweep_status_ok_c;
  std::vector<QZ_tag_t> faults;
  QZ_tag_t body = 0;
  std::vector<TrackRecord> tracking;
};

// Where the path runs from its vertex k: the point and the direction (at an open path's end, the
// direction it arrives in).
gp_Ax1 path_at(const Chain &path, int k) {
  const TopoView &v = *path.bd->view;
  const bool end = k >= static_cast<int>(path.edges.size());
  const int e = end ? static_cast<int>(path.edges.size()) - 1 : k;
  BRepAdaptor_Curve c(v.edge_shapes[path.edges[e]]);
  const bool at_first = path.forward[e] != end;
  gp_Pnt p;
  gp_Vec t;
  c.D1(at_first ? c.FirstParameter() : c.LastParameter(), p, t);
  if (!path.forward[e]) t.Reverse();
  return gp_Ax1(p, t.Magnitude() > gp::Resolution() ? gp_Dir(t) : gp_Dir(0, 0, 1));
}

SweepOutcome sweep(Session &s, const SweepRequest &rq) {
  SweepOutcome out;
  const TopoView &pv = *rq.path.bd->view;
  // A scale about a point off the path: the path is taken through that point (the profile keeps
  // its place), so the point rides along it and the profile is scaled about it.
  gp_Trsf shift;
  if (rq.scale_point) shift.SetTranslation(path_at(rq.path, rq.profiles.front().path_vertex).Location(), *rq.scale_point);
  BRepBuilderAPI_Transform spine(rq.path.wire(), shift, Standard_False);
  BRepOffsetAPI_MakePipeShell pipe(TopoDS::Wire(spine.Shape()));
  if (rq.twist.active()) {
    std::optional<gp_Dir> lock;
    if (rq.lock) lock = rq.lock_direction;
    const TopoDS_Wire guide = twist_guide(rq.path, rq.twist, lock);
    if (guide.IsNull()) {
      out.status = QZ_sweep_status_failed_c;
      return out;
    }
    pipe.SetMode(guide, Standard_False, BRepFill_NoContact);
  } else if (rq.parallel) {
    pipe.SetMode(gp_Ax2());
  } else if (rq.lock) {
    pipe.SetMode(rq.lock_direction);
  }
  pipe.SetTransitionMode(BRepBuilderAPI_RightCorner);
  // The faces a law shapes are fitted: closer than by default, so that they measure true.
  if (rq.twist.active() || rq.scale.active()) pipe.SetTolerance(kLawFit, kLawFit);
  std::vector<Chain> chains;
  // Each profile is copied, turned first about the path by the twist the law gives where it lies.
  std::vector<BRepBuilderAPI_Transform> copies;
  copies.reserve(rq.profiles.size());
  std::vector<const Profile *> order;
  for (const Profile &p : rq.profiles) order.push_back(&p);
  std::stable_sort(order.begin(), order.end(),
                   [](const Profile *a, const Profile *b) { return a->path_vertex < b->path_vertex; });
  const std::vector<double> fractions = length_fractions(rq.path);
  for (const Profile *p : order) {
    chains.push_back(p->chain);
    gp_Trsf turn;
    if (rq.twist.active()) turn.SetRotation(path_at(rq.path, p->path_vertex), rq.twist.at(fractions[p->path_vertex]));
    copies.emplace_back(p->chain.wire(), turn, Standard_True);
    const TopoDS_Vertex at = TopoDS::Vertex(spine.ModifiedShape(pv.vertex_shapes[rq.path.vertices[p->path_vertex]]));
    if (rq.scale.active())
      pipe.SetLaw(copies.back().Shape(), rq.scale.function(), at, Standard_False, Standard_False);
    else
      pipe.Add(copies.back().Shape(), at, Standard_False, Standard_False);
  }
  try {
    pipe.Build();
    if (!pipe.IsDone() || (chains.front().sheet && !pipe.MakeSolid())) {
      out.status = QZ_sweep_status_failed_c;
      return out;
    }
  } catch (const Standard_Failure &) {
    out.status = QZ_sweep_status_failed_c;
    return out;
  }
  finish_swept_body(
      s, pipe.Shape(), chains, rq.simplify, QZ_sweep_status_invalid_c,
      [&](size_t i, size_t k) {
        const TopoDS_Shape &e = chains[i].bd->view->edge_shapes[chains[i].edges[k]];
        return pipe.Generated(copies[i].ModifiedShape(e));
      },
      &out.body, &out.tracking, &out.status);
  return out;
}

void write_swept(const SweepOutcome &o, QZ_BODY_swept_r_t *r) {
  *r = QZ_BODY_swept_r_t{};
  r->status = o.status;
  r->body = o.body;
  out_array(o.faults, &r->n_faults, &r->faults);
  write_tracking(o.tracking, &r->tracking);
}

// Reads the profiles and the path; a refusal is written to the outcome.
bool prepare(const Session &s, int n, const QZ_tag_t *profiles, QZ_tag_t path, const QZ_tag_t *path_vertices,
             SweepRequest *rq, SweepOutcome *out) {
  auto refuse = [&](int status, QZ_tag_t fault) {
    out->status = status;
    if (fault) out->faults.push_back(fault);
    return false;
  };
  if (chain_of(s, path, 0, &rq->path) != ChainFault::none || rq->path.sheet || rq->path.vertices.empty())
    return refuse(QZ_sweep_status_bad_path_c, path);
  for (int i = 0; i < n; ++i) {
    Profile p;
    if (chain_of(s, profiles[i], 0, &p.chain) != ChainFault::none) return refuse(QZ_sweep_status_bad_profile_c, profiles[i]);
    p.path_vertex = rq->path.position_of(path_vertices[i]);
    if (p.path_vertex < 0) return refuse(QZ_sweep_status_bad_vertex_c, path_vertices[i]);
    rq->profiles.push_back(p);
  }
  for (const Profile &p : rq->profiles)
    if (p.chain.sheet != rq->profiles.front().chain.sheet) return refuse(QZ_sweep_status_bad_profile_c, p.chain.body);
  // A closed path starts where the first profile lies.
  if (rq->path.closed) {
    int k = rq->profiles.front().path_vertex;
    rq->path.turn_to(k);
    for (Profile &p : rq->profiles) p.path_vertex = (p.path_vertex - k + static_cast<int>(rq->path.vertices.size())) %
                                                    static_cast<int>(rq->path.vertices.size());
  }
  return true;
}

QZ_error_t need_bodies(const Session &s, int n, const QZ_tag_t *profiles, QZ_tag_t path) {
  for (int i = 0; i < n; ++i)
    if (QZ_error_t e = need(s, profiles[i], QZ_CLASS_body, nullptr)) return e;
  return need(s, path, QZ_CLASS_body, nullptr);
}

// The profile's binormal held along the direction; false for a zero direction.
bool lock_along(const QZ_VECTOR_t &v, SweepRequest *rq) {
  gp_Vec d(v.coord[0], v.coord[1], v.coord[2]);
  if (d.Magnitude() < Precision::Confusion()) return false;
  rq->parallel = false;
  rq->lock = true;
  rq->lock_direction = gp_Dir(d);
  return true;
}

// The options' twist and scale laws, read once the path is known. A refusal is written to the
// outcome (false); a law that cannot be read answers QZ_ERROR_bad_argument in *error.
bool read_laws(const QZ_sweep_law_t &twist, const QZ_sweep_law_t &scale, int scale_type,
               const QZ_VECTOR_t &scale_point, SweepRequest *rq, SweepOutcome *out, QZ_error_t *error) {
  auto refuse = [&](int status, QZ_tag_t fault) {
    out->status = status;
    if (fault) out->faults.push_back(fault);
    return false;
  };
  const std::vector<double> fractions = length_fractions(rq->path);
  QZ_tag_t stray = 0;
  if ((*error = read_law(twist, rq->path, fractions, &rq->twist, &stray))) return false;
  if (!stray && (*error = read_law(scale, rq->path, fractions, &rq->scale, &stray))) return false;
  if (stray) return refuse(QZ_sweep_status_bad_vertex_c, stray);
  const bool straight = path_is_straight(rq->path);
  // A profile turned by a twist while the frame is held fixed would have to leave the path; the
  // guide that turns the frame cannot be carried round a corner.
  if (rq->twist.active() && ((rq->parallel && !straight) || path_has_corner(rq->path)))
    return refuse(QZ_sweep_status_unsupported_c, 0);
  if (!rq->scale.active()) return true;
  if (!(rq->scale.least() > 0)) {
    *error = QZ_ERROR_bad_argument;
    return false;
  }
  if (rq->profiles.size() > 1) return refuse(QZ_sweep_status_unsupported_c, rq->profiles[1].chain.body);
  if (scale_type != QZ_sweep_scale_about_point_c) return true;
  const gp_Pnt p(scale_point.coord[0], scale_point.coord[1], scale_point.coord[2]);
  if (!std::isfinite(p.X()) || !std::isfinite(p.Y()) || !std::isfinite(p.Z())) {
    *error = QZ_ERROR_bad_argument;
    return false;
  }
  if (p.Distance(path_at(rq->path, rq->profiles.front().path_vertex).Location()) <= Precision::Confusion()) return true;
  // The point rides on a copy of the path moved through it: right only while the frame does not
  // turn.
  if (rq->twist.active() || (!rq->parallel && !straight)) return refuse(QZ_sweep_status_unsupported_c, 0);
  rq->scale_point = p;
  return true;
}

}  // namespace
}  // namespace qzk

using namespace qzk;

extern "C" QZ_error_t QZ_BODY_make_swept_body(QZ_tag_t profile, QZ_tag_t path, QZ_tag_t path_vertex,
                                              const QZ_BODY_make_swept_body_o_t *options, QZ_BODY_swept_r_t *results) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!results) return QZ_ERROR_bad_argument;
    *results = QZ_BODY_swept_r_t{};
    if (QZ_error_t e = need_bodies(s, 1, &profile, path)) return e;
    SweepRequest rq;
    SweepOutcome out;
    // Test support: as QZ_BODY_make_swept_body_2's status hook, under this function's name.
    if (QZ_error_t forced = injected_failure("QZ_BODY_make_swept_body:status")) {
      out.status = forced;
      write_swept(out, results);
      return QZ_ERROR_no_errors;
    }
    if (options) {
      rq.parallel = options->alignment == QZ_sweep_alignment_parallel_c;
      rq.simplify = options->simplify != QZ_sweep_simplify_no_c;
    }
    QZ_error_t error = QZ_ERROR_no_errors;
    if (prepare(s, 1, &profile, path, &path_vertex, &rq, &out) &&
        (!options || read_laws(options->twist, options->scale, options->scale_type, options->scale_point, &rq, &out,
                               &error)))
      out = sweep(s, rq);
    if (error) return error;
    write_swept(out, results);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_make_swept_body_2(int n_profiles, const QZ_tag_t *profiles, QZ_tag_t path,
                                                const QZ_tag_t *path_vertices,
                                                const QZ_BODY_make_swept_body_2_o_t *options,
                                                QZ_BODY_swept_r_t *results) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!results || n_profiles < 1 || !profiles || !path_vertices) return QZ_ERROR_bad_argument;
    *results = QZ_BODY_swept_r_t{};
    if (QZ_error_t e = need_bodies(s, n_profiles, profiles, path)) return e;
    SweepRequest rq;
    SweepOutcome out;
    if (options) {
      rq.parallel = options->alignment == QZ_sweep_alignment_parallel_c;
      rq.simplify = options->simplify != QZ_sweep_simplify_no_c;
      if (options->have_lock_direction && !lock_along(options->lock_direction, &rq)) return QZ_ERROR_bad_argument;
    }
    // Test support: QZ_TEST_fail_next("QZ_BODY_make_swept_body_2:status", status) makes this call,
    // its arguments checked, refuse with that status and no body, as a real refusal does.
    if (QZ_error_t forced = injected_failure("QZ_BODY_make_swept_body_2:status")) {
      out.status = forced;
      write_swept(out, results);
      return QZ_ERROR_no_errors;
    }
    if (options && options->n_guides > 0) {
      out.status = QZ_sweep_status_unsupported_c;
      write_swept(out, results);
      return QZ_ERROR_no_errors;
    }
    QZ_error_t error = QZ_ERROR_no_errors;
    if (prepare(s, n_profiles, profiles, path, path_vertices, &rq, &out) &&
        (!options || read_laws(options->twist, options->scale, options->scale_type, options->scale_point, &rq, &out,
                               &error))) {
      std::vector<Chain> chains;
      for (const Profile &p : rq.profiles) chains.push_back(p.chain);
      MatchFault m = match_chains(s, chains, options ? options->n_matches : 0, options ? options->matches : nullptr,
                                  false, &out.faults);
      if (m != MatchFault::none) {
        out.status = m == MatchFault::bad_vertex ? QZ_sweep_status_bad_vertex_c : QZ_sweep_status_unmatched_c;
      } else {
        for (size_t i = 0; i < chains.size(); ++i) rq.profiles[i].chain = chains[i];
        out = sweep(s, rq);
      }
    }
    if (error) return error;
    write_swept(out, results);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_make_swept_tool(QZ_tag_t tool, QZ_tag_t path, const QZ_BODY_make_swept_tool_o_t *options,
                                              QZ_BODY_swept_tool_r_t *results) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!results) return QZ_ERROR_bad_argument;
    *results = QZ_BODY_swept_tool_r_t{};
    if (QZ_error_t e = need_bodies(s, 1, &tool, path)) return e;
    SweepRequest rq;
    SweepOutcome out;
    rq.parallel = true;
    if (options && options->have_lock_direction && !lock_along(options->lock_direction, &rq)) return QZ_ERROR_bad_argument;
    Chain p;
    if (chain_of(s, path, 0, &p) == ChainFault::none && !p.vertices.empty()) {
      QZ_tag_t start = p.bd->vertices[p.vertices.front()];
      if (prepare(s, 1, &tool, path, &start, &rq, &out)) out = sweep(s, rq);
    } else {
      out.status = QZ_sweep_status_bad_path_c;
    }
    std::vector<int> statuses;
    if (out.status != QZ_sweep_status_ok_c) statuses.push_back(out.status);
    out_array(statuses, &results->n_statuses, &results->statuses);
    results->body = out.body;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_swept_r_f(QZ_BODY_swept_r_t *results) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!results) return QZ_ERROR_no_errors;
    QZ_MEMORY_free(results->faults);
    QZ_TOPOL_track_r_f(&results->tracking);
    *results = QZ_BODY_swept_r_t{};
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_swept_tool_r_f(QZ_BODY_swept_tool_r_t *results) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!results) return QZ_ERROR_no_errors;
    QZ_MEMORY_free(results->statuses);
    *results = QZ_BODY_swept_tool_r_t{};
    return QZ_ERROR_no_errors;
  });
}
