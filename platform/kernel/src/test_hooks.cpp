// Test-only boolean over OpenCASCADE, rebound through the history component.
#include <qz/qz_test.h>

#include "boolean_holdout.h"
#include "boolean_support.h"
#include "entities.h"
#include "history_rebind.h"
#include "local_ops.h"
#include "topo_view.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Mat.hxx>
#include <gp_Pnt.hxx>

#include <initializer_list>
#include <vector>

using namespace qzk;

extern "C" QZ_error_t QZ_TEST_boolean(QZ_tag_t target, int n_tools, const QZ_tag_t *tools, int operation,
                                      QZ_logical_t simplify) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (n_tools < 1 || !tools || (operation != QZ_TEST_unite_c && operation != QZ_TEST_subtract_c))
      return QZ_ERROR_bad_argument;
    const BodyData *tb = body_data(s, target);
    if (!tb) return need(s, target, QZ_CLASS_body, nullptr);
    RebindRequest req;
    req.sources.push_back(target);
    TopTools_ListOfShape args, tls;
    args.Append(tb->shape);
    for (int i = 0; i < n_tools; ++i) {
      const BodyData *bd = body_data(s, tools[i]);
      if (!bd) return need(s, tools[i], QZ_CLASS_body, nullptr);
      if (tools[i] == target) return QZ_ERROR_bad_argument;
      if (s.find(tools[i])->partition != s.find(target)->partition) return QZ_ERROR_different_partitions;
      tls.Append(bd->shape);
      req.sources.push_back(tools[i]);
    }
    BRepAlgoAPI_BooleanOperation *op = nullptr;
    BRepAlgoAPI_Fuse fuse;
    BRepAlgoAPI_Cut cut;
    op = operation == QZ_TEST_unite_c ? static_cast<BRepAlgoAPI_BooleanOperation *>(&fuse) : &cut;
    op->SetArguments(args);
    op->SetTools(tls);
    op->Build();
    if (!op->IsDone() || op->HasErrors()) return QZ_ERROR_modelling_failure;
    if (simplify) op->SimplifyResult();
    req.results.push_back(op->Shape());
    req.history = op->History();
    return rebind(s, req, nullptr);
  });
}

// Whether some solid of a body is inside out, as the booleans ask it before they run
// (each way, as general_paths_only() is set).

extern "C" QZ_error_t QZ_TEST_body_inside_out(QZ_tag_t body, QZ_logical_t *inside_out) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!inside_out) return QZ_ERROR_bad_argument;
    const BodyData *bd = body_data(s, body);
    if (!bd) return need(s, body, QZ_CLASS_body, nullptr);
    *inside_out = some_solid_inside_out({bd->shape}) ? QZ_LOGICAL_true : QZ_LOGICAL_false;
    return QZ_ERROR_no_errors;
  });
}

// Tallies of the view's grown-face shortcut.
extern "C" QZ_error_t QZ_TEST_view_stats(long *records, long *walks) {
  if (!records || !walks) return QZ_ERROR_bad_argument;
  const GrownCounts c = grown_counts();
  *records = c.records;
  *walks = c.walks;
  return QZ_ERROR_no_errors;
}

// Shells that follow a kept one, sound or not, judged as the result checks judge them.

namespace {

// The checks read only which faces hold which edges, and how they run them: any curve will do.
TopoDS_Shape new_edge() {
  static int made = 0;
  ++made;
  return BRepBuilderAPI_MakeEdge(gp_Pnt(made, 0, 0), gp_Pnt(made, 1, 0)).Edge();
}

TopoDS_Shape loop_of(std::initializer_list<TopoDS_Shape> edges) {
  BRep_Builder b;
  TopoDS_Wire w;
  b.MakeWire(w);
  for (const TopoDS_Shape &e : edges) b.Add(w, e);
  return w;
}

// A new face on the surface of `like`, turned and placed as it is, with its loops if asked and
// then the given ones, each run as it is given.
TopoDS_Shape face_like(const TopoDS_Shape &like, bool old_loops, std::initializer_list<TopoDS_Shape> loops) {
  TopoDS_Shape f = like.EmptyCopied();
  BRep_Builder b;
  if (old_loops)
    for (TopoDS_Iterator w(like); w.More(); w.Next()) b.Add(f, w.Value());
  for (const TopoDS_Shape &w : loops) b.Add(f, w);
  return f;
}

// The shell with its first two faces put by `top` and `bottom` (when not null) and `added` after.
TopoDS_Shell shell_with(const TopoDS_Shape &shell, const TopoDS_Shape &top, const TopoDS_Shape &bottom,
                        std::initializer_list<TopoDS_Shape> added) {
  BRep_Builder b;
  TopoDS_Shell out;
  b.MakeShell(out);
  int i = 0;
  for (TopoDS_Iterator f(shell); f.More(); f.Next(), ++i)
    b.Add(out, i == 0 && !top.IsNull() ? top : i == 1 && !bottom.IsNull() ? bottom : f.Value());
  for (const TopoDS_Shape &f : added) b.Add(out, f);
  return out;
}

bool changed_shell(const TopoDS_Shell &shell, int change, TopoDS_Shell &out) {
  std::vector<TopoDS_Shape> faces;
  for (TopoDS_Iterator f(shell); f.More(); f.Next()) faces.push_back(f.Value());
  if (faces.size() < 2) return false;
  const TopoDS_Shape &f1 = faces[0], &f2 = faces[1];
  TopExp_Explorer old(f1, TopAbs_EDGE);
  if (!old.More()) return false;
  const TopoDS_Shape e = old.Current();  // as the first face runs it
  const TopoDS_Shape c1 = new_edge(), c2 = new_edge(), s = new_edge();
  const TopoDS_Shape top = face_like(f1, true, {loop_of({c1})}), bottom = face_like(f2, true, {loop_of({c2})});
  const TopoDS_Shape side_loop = loop_of({c1.Reversed(), s, c2.Reversed(), s.Reversed()});
  const TopoDS_Shape side = face_like(f1, false, {side_loop});
  const TopoDS_Shape a = new_edge(), b = new_edge();
  const TopoDS_Shape pillow[2] = {face_like(f1, false, {loop_of({a, b})}),
                                  face_like(f1, false, {loop_of({a.Reversed(), b.Reversed()})})};
  switch (change) {
    case QZ_TEST_shell_as_is_c:
      out = shell;
      return true;
    case QZ_TEST_shell_hole_c:
      out = shell_with(shell, top, bottom, {side});
      return true;
    case QZ_TEST_shell_hole_two_sides_c: {
      const TopoDS_Shape c1b = new_edge(), c2b = new_edge(), s2 = new_edge();
      out = shell_with(shell, face_like(f1, true, {loop_of({c1, c1b})}), face_like(f2, true, {loop_of({c2, c2b})}),
                       {face_like(f1, false, {loop_of({c1.Reversed(), s, c2.Reversed(), s2.Reversed()})}),
                        face_like(f1, false, {loop_of({c1b.Reversed(), s2, c2b.Reversed(), s.Reversed()})})});
      return true;
    }
    case QZ_TEST_shell_side_missing_c:
      out = shell_with(shell, top, bottom, {});
      return true;
    case QZ_TEST_shell_side_turned_c:
      out = shell_with(shell, top, bottom, {side.Reversed()});
      return true;
    case QZ_TEST_shell_side_edge_turned_c:
      out = shell_with(shell, top, bottom, {face_like(f1, false, {loop_of({c1.Reversed(), s, c2, s.Reversed()})})});
      return true;
    case QZ_TEST_shell_side_twice_c:
      out = shell_with(shell, top, bottom, {side, side});
      return true;
    case QZ_TEST_shell_second_side_c:
      out = shell_with(shell, top, bottom, {side, face_like(f1, false, {side_loop})});
      return true;
    case QZ_TEST_shell_loose_pillow_c:
      out = shell_with(shell, top, bottom, {side, pillow[0], pillow[1]});
      return true;
    case QZ_TEST_shell_pillow_only_c:
      out = shell_with(shell, TopoDS_Shape(), TopoDS_Shape(), {pillow[0], pillow[1]});
      return true;
    case QZ_TEST_shell_old_loops_dropped_c:
      out = shell_with(shell, face_like(f1, false, {loop_of({c1})}), bottom, {side});
      return true;
    case QZ_TEST_shell_old_edge_borrowed_c:
      out = shell_with(shell, face_like(f1, true, {loop_of({e.Reversed(), c1})}), bottom, {side});
      return true;
    case QZ_TEST_shell_old_edge_shared_c:
      out = shell_with(shell, face_like(f1, true, {loop_of({c1, e.Reversed()})}), bottom,
                       {face_like(f1, false, {loop_of({c1.Reversed(), s, c2.Reversed(), s.Reversed(), e})})});
      return true;
    case QZ_TEST_shell_rebuilt_turned_c:
      out = shell_with(shell, top.Reversed(), bottom, {side});
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" QZ_error_t QZ_TEST_shell_check(QZ_tag_t body, int change, QZ_logical_t *sound, QZ_logical_t *shortcut) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!sound || !shortcut) return QZ_ERROR_bad_argument;
    const BodyData *bd = body_data(s, body);
    if (!bd) return need(s, body, QZ_CLASS_body, nullptr);
    TopExp_Explorer first(bd->shape, TopAbs_SHELL);
    if (!first.More()) return QZ_ERROR_bad_argument;
    const TopoDS_Shell shell = TopoDS::Shell(first.Current());
    TopoDS_Shell changed;
    if (!changed_shell(shell, change, changed)) return QZ_ERROR_bad_argument;
    bool followed = false;
    if (!shell_is_sound_traced(shell, &followed)) return QZ_ERROR_bad_argument;
    const bool verdict = shell_is_sound_traced(changed, &followed);
    *sound = verdict ? QZ_LOGICAL_true : QZ_LOGICAL_false;
    *shortcut = followed ? QZ_LOGICAL_true : QZ_LOGICAL_false;
    return QZ_ERROR_no_errors;
  });
}

// A face's box as the boolean keeps it between calls, and tolerances raised in place, as
// a blend or a boolean raises those of the edges it meets.
extern "C" QZ_error_t QZ_TEST_kept_face_box(QZ_tag_t face, double box[6]) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!box) return QZ_ERROR_bad_argument;
    TopoRef r;
    if (const QZ_error_t e = resolve(s, face, QZ_CLASS_face, &r)) return e;
    const Bnd_Box b = kept_face_box(r.v->face_shapes[r.index], *r.v);
    if (b.IsVoid()) return QZ_ERROR_modelling_failure;
    b.Get(box[0], box[1], box[2], box[3], box[4], box[5]);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_TEST_raise_tolerance(QZ_tag_t topol, double tolerance) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (const QZ_error_t e = resolve(s, topol, 0, &r)) return e;
    BRep_Builder bb;
    if (r.cls == QZ_CLASS_face) {
      bb.UpdateFace(r.v->face_shapes[r.index], tolerance);
    } else if (r.cls == QZ_CLASS_edge) {
      const TopoDS_Edge &edge = r.v->edge_shapes[r.index];
      bb.UpdateEdge(edge, tolerance);
      TopoDS_Vertex first, last;
      TopExp::Vertices(edge, first, last);
      if (!first.IsNull()) bb.UpdateVertex(first, tolerance);
      if (!last.IsNull()) bb.UpdateVertex(last, tolerance);
    } else {
      return QZ_ERROR_bad_argument;
    }
    return QZ_ERROR_no_errors;
  });
}

// ---- result checks of a plate given one more hole ----

#include <BRepAdaptor_Surface.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Tool.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>
#include <gp.hxx>
#include <gp_Ax2.hxx>

#include <algorithm>
#include <cmath>

namespace {

// The solid with a round hole of radius r at (x, y) through its faces facing up and down, the
// faces it cuts rebuilt in place with their loops first and the hole's side face added last, as a
// cut through a slab leaves them; null when the shape is not one solid with such faces.
TopoDS_Shape with_hole(const TopoDS_Shape &body, double x, double y, double r) {
  TopExp_Explorer first(body, TopAbs_SHELL);
  if (!first.More()) return TopoDS_Shape();
  const TopoDS_Shape shell = first.Current();
  auto facing_z = [](const TopoDS_Shape &f, double *z) {
    BRepAdaptor_Surface s(TopoDS::Face(f));
    if (s.GetType() != GeomAbs_Plane || !s.Plane().Axis().Direction().IsParallel(gp::DZ(), 1e-12)) return false;
    *z = s.Plane().Location().Z();
    return true;
  };
  double low = 0, high = 0, z = 0;
  int flat = 0;
  for (TopoDS_Iterator f(shell); f.More(); f.Next())
    if (facing_z(f.Value(), &z)) {
      low = flat ? std::min(low, z) : z;
      high = flat ? std::max(high, z) : z;
      ++flat;
    }
  if (flat < 2 || high <= low) return TopoDS_Shape();
  const TopoDS_Face side =
      TopoDS::Face(BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, low), gp::DZ()), r, high - low).Face().Reversed());
  BRep_Builder b;
  TopoDS_Shell out;
  b.MakeShell(out);
  for (TopoDS_Iterator f(shell); f.More(); f.Next()) {
    if (!facing_z(f.Value(), &z)) {
      b.Add(out, f.Value());
      continue;
    }
    // The side's circle on this face, run the other way here.
    TopoDS_Shape circle;
    for (TopExp_Explorer e(side, TopAbs_EDGE); e.More(); e.Next()) {
      const TopoDS_Edge &edge = TopoDS::Edge(e.Current());
      if (BRep_Tool::IsClosed(edge, side) || BRep_Tool::Degenerated(edge)) continue;
      if (std::fabs(BRep_Tool::Pnt(TopExp::FirstVertex(edge)).Z() - z) < 1e-9) circle = edge.Reversed();
    }
    if (circle.IsNull()) return TopoDS_Shape();
    b.Add(out, face_like(f.Value(), true, {loop_of({circle})}));
  }
  b.Add(out, side);
  TopoDS_Solid solid;
  b.MakeSolid(solid);
  b.Add(solid, out);
  return solid;
}

}  // namespace

extern "C" QZ_error_t QZ_TEST_hole_check(QZ_tag_t body, int n_holes, const double *holes, QZ_logical_t *valid,
                                         QZ_logical_t *from_kept) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (n_holes < 1 || !holes || !valid || !from_kept) return QZ_ERROR_bad_argument;
    const BodyData *bd = body_data(s, body);
    if (!bd) return need(s, body, QZ_CLASS_body, nullptr);
    // The body judged whole first, so that its shell is kept as an operation's result is.
    if (!changes_are_valid(bd->shape, {})) return QZ_ERROR_bad_argument;
    TopoDS_Shape now = bd->shape;
    for (int i = 0; i < n_holes; ++i) {
      const TopoDS_Shape holed = with_hole(now, holes[3 * i], holes[3 * i + 1], holes[3 * i + 2]);
      if (holed.IsNull()) return QZ_ERROR_bad_argument;
      bool kept = false;
      const bool ok = changes_are_valid(holed, {now}, &kept);
      valid[i] = ok ? QZ_LOGICAL_true : QZ_LOGICAL_false;
      from_kept[i] = kept ? QZ_LOGICAL_true : QZ_LOGICAL_false;
      if (ok) now = holed;  // the next hole follows the shell this one left
    }
    return QZ_ERROR_no_errors;
  });
}

// ---- thickening hooks ----
#include "thicken_direct.h"

// How many thickenings have taken the closed form in this process.
extern "C" QZ_error_t QZ_TEST_thicken_closed_forms(int *count) {
  if (!count) return QZ_ERROR_bad_argument;
  *count = qzk::closed_form_thickenings();
  return QZ_ERROR_no_errors;
}

// ---- merge hooks ----
// How many merges after a boolean have left out the pass over their part's edges in this process.
extern "C" QZ_error_t QZ_TEST_merge_edge_pass_skips(int *count) {
  if (!count) return QZ_ERROR_bad_argument;
  *count = qzk::merges_without_edge_pass();
  return QZ_ERROR_no_errors;
}

// ---- result check hooks ----
extern "C" QZ_error_t QZ_TEST_grown_faces_judged(long *count) {
  if (!count) return QZ_ERROR_bad_argument;
  *count = qzk::grown_faces_judged();
  return QZ_ERROR_no_errors;
}

extern "C" QZ_error_t QZ_TEST_faces_passed_as_before(long *count) {
  if (!count) return QZ_ERROR_bad_argument;
  *count = qzk::faces_passed_as_before();
  return QZ_ERROR_no_errors;
}

// ---- mass property hooks ----
#include "mass_measure.h"

extern "C" QZ_error_t QZ_TEST_plane_face_closed_forms(int *count) {
  if (!count) return QZ_ERROR_bad_argument;
  *count = qzk::plane_faces_in_closed_form();
  return QZ_ERROR_no_errors;
}

extern "C" QZ_error_t QZ_TEST_rule_mass_props(QZ_tag_t body, double eps, double props[14]) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    const BodyData *bd = body_data(s, body);
    if (!bd) return need(s, body, QZ_CLASS_body, nullptr);
    if (!props || !(eps > 0)) return QZ_ERROR_bad_argument;
    GProp_GProps volume, area;
    BRepGProp::VolumeProperties(bd->shape, volume, eps);
    BRepGProp::SurfaceProperties(bd->shape, area, eps);
    props[0] = volume.Mass();
    const gp_Pnt c = volume.CentreOfMass();
    for (int k = 0; k < 3; ++k) props[1 + k] = c.Coord(k + 1);
    const gp_Mat m = volume.MatrixOfInertia();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) props[4 + 3 * i + j] = m.Value(i + 1, j + 1);
    props[13] = area.Mass();
    return QZ_ERROR_no_errors;
  });
}
