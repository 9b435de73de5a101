// Hidden-line rendering: OpenCASCADE's hidden-line removal run on the bodies, its edges and face
// outlines reported with their geometry and their visible and hidden pieces through the session's
// graphical-output functions.
#include <qz/qz_render.h>

#include "entities.h"
#include "geometry_access.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <HLRAlgo_EdgeIterator.hxx>
#include <HLRAlgo_EdgesBlock.hxx>
#include <HLRAlgo_Projector.hxx>
#include <HLRAlgo_WiresBlock.hxx>
#include <HLRBRep_Algo.hxx>
#include <HLRBRep_Data.hxx>
#include <HLRBRep_ShapeBounds.hxx>
#include <HLRTopoBRep_OutLiner.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

using namespace qzk;

namespace {

// Draws bodies as hidden-line views: each body's edges and face outlines go to the session's
// callbacks with their geometry and their visible and hidden stretches. The entry point first
// resolves all bodies into Entity records, so a bad argument is refused before any output. It then
// runs one shared HLRBRep_Algo over them, where shape i stands for ents[i - 1]. The algorithm's
// edge statuses are shared state that every hiding pass rewrites, so the self-hiding results are
// copied out before the final pass. Source leads from a renderer edge back to the body's edge or
// face, pieces_of cuts it by visibility, and Output hands it on.
struct Entity {
  QZ_tag_t body = 0;
  TopoDS_Shape shape;                                   // placed by its transform
  std::vector<std::pair<TopoDS_Edge, QZ_tag_t>> edges;  // of the placed shape, in the body's order
  std::vector<std::pair<TopoDS_Face, QZ_tag_t>> faces;
};

// What a line of the renderer's data stands for: a piece of one of the body's edges (the
// outliner splits edges where outlines meet them), or an outline of one of its faces.
struct Source {
  // Stays -1 for a face outline; pieces are gathered onto a body edge only when this is 0 or more.
  int edge = -1;  // index into Entity::edges
  // Read only when edge is -1, as the tag the outline is reported under.
  QZ_tag_t face = 0;
};

// Parameter intervals of an edge's projection, from a status.
using Spans = std::vector<std::pair<double, double>>;
// The status holds the result of the latest hiding pass, so the spans are copied out as plain
// numbers that outlive the next pass. The tolerances the iterator gives with each end are dropped.
Spans visible_spans(HLRAlgo_EdgeStatus &st) {
  Spans out;
  HLRAlgo_EdgeIterator it;
  for (it.InitVisible(st); it.MoreVisible(); it.NextVisible()) {
    double a, b;
    Standard_ShortReal ta, tb;
    it.Visible(a, ta, b, tb);
    out.push_back({a, b});
  }
  return out;
}
Spans hidden_spans(HLRAlgo_EdgeStatus &st) {
  Spans out;
  HLRAlgo_EdgeIterator it;
  for (it.InitHidden(st); it.MoreHidden(); it.NextHidden()) {
    double a, b;
    Standard_ShortReal ta, tb;
    it.Hidden(a, ta, b, tb);
    out.push_back({a, b});
  }
  return out;
}
// Closed at both ends, and false when there are no spans at all.
bool inside(const Spans &s, double t) {
  return std::any_of(s.begin(), s.end(), [&](const auto &p) { return t >= p.first && t <= p.second; });
}

void put(std::vector<double> *g, const gp_XYZ &p) { g->insert(g->end(), {p.X(), p.Y(), p.Z()}); }

// The geometry of a line and its kind, in model coordinates.
void line_geometry(const TopoDS_Edge &e, double chord, std::vector<double> *g, std::vector<int> *lntp) {
  // The adaptor applies the edge's location, so the values written below are already in the placed
  // body's coordinates.
  BRepAdaptor_Curve c(e);
  const double a = c.FirstParameter(), b = c.LastParameter();
  // A range of 2 pi within 1e-9 counts as a full circle or ellipse, which is sent without end
  // points.
  const bool whole = std::fabs(b - a - 2 * M_PI) < 1e-9;
  int kind = QZ_render_line_points_c;
  switch (c.GetType()) {
    case GeomAbs_Line:
      kind = QZ_render_line_straight_c;
      put(g, c.Value(a).XYZ());
      put(g, c.Value(b).XYZ());
      break;
    case GeomAbs_Circle: {
      const gp_Circ circ = c.Circle();
      kind = whole ? QZ_render_line_circle_c : QZ_render_line_circle_arc_c;
      // A full circle gives 7 numbers (centre, axis, radius); an arc gives 13, its start and end
      // points added.
      put(g, circ.Location().XYZ());
      put(g, circ.Axis().Direction().XYZ());
      g->push_back(circ.Radius());
      if (!whole) {
        put(g, c.Value(a).XYZ());
        put(g, c.Value(b).XYZ());
      }
      break;
    }
    case GeomAbs_Ellipse: {
      const gp_Elips el = c.Ellipse();
      kind = whole ? QZ_render_line_ellipse_c : QZ_render_line_ellipse_arc_c;
      put(g, el.Location().XYZ());
      put(g, el.Axis().Direction().XYZ());
      put(g, el.XAxis().Direction().XYZ());
      g->push_back(el.MajorRadius());
      g->push_back(el.MinorRadius());
      if (!whole) {
        put(g, c.Value(a).XYZ());
        put(g, c.Value(b).XYZ());
      }
      break;
    }
    case GeomAbs_BezierCurve:
    case GeomAbs_BSplineCurve: {
      // SetNotPeriodic and Segment below change the curve in place, so they work on a copy and not
      // on geometry the body may be using.
      Handle(Geom_BSplineCurve) bs = c.GetType() == GeomAbs_BSplineCurve
                                         ? Handle(Geom_BSplineCurve)::DownCast(c.BSpline()->Copy())
                                         : GeomConvert::CurveToBSplineCurve(c.Bezier());
      // Must come before the knots are read: only a non-periodic curve has exactly poles + degree
      // + 1 knots, the size the array below is given.
      if (bs->IsPeriodic()) bs->SetNotPeriodic();
      // Trims the curve to the edge's range, unless the edge already spans it within 1e-12. Poles
      // are counted afterwards because trimming can change their number.
      if (a > bs->FirstParameter() + 1e-12 || b < bs->LastParameter() - 1e-12) bs->Segment(a, b);
      const int n = bs->NbPoles();
      const bool rational = bs->IsRational();
      kind = rational ? QZ_render_line_rational_bcurve_c : QZ_render_line_bcurve_c;
      for (int i = 1; i <= n; ++i) {
        put(g, bs->Pole(i).XYZ());
        if (rational) g->push_back(bs->Weight(i));
      }
      // Repeated knots are written out in full. A non-rational cubic with 4 poles gives 12 pole
      // numbers and 4 + 3 + 1 = 8 knots, 20 in all; with weights it is 24.
      TColStd_Array1OfReal knots(1, n + bs->Degree() + 1);
      bs->KnotSequence(knots);
      for (int i = knots.Lower(); i <= knots.Upper(); ++i) g->push_back(knots(i));
      // Slot 0 keeps the entity index the caller put there, slot 1 gets the kind at the end, and
      // slots 2 to 7 stay zero.
      lntp->resize(10, 0);
      (*lntp)[8] = bs->Degree();
      (*lntp)[9] = n;
      break;
    }
    default: {
      double length = GCPnts_AbscissaPoint::Length(c, a, b);
      // Without a caller's tolerance the chord error is a thousandth of the length, never below
      // 1e-6: a curve 50 long is sampled to 0.05. If sampling fails, the two end points stand for
      // the curve.
      GCPnts_QuasiUniformDeflection pts(c, chord > 0 ? chord : std::max(1e-3 * length, 1e-6), a, b);
      if (pts.IsDone() && pts.NbPoints() >= 2) {
        for (int i = 1; i <= pts.NbPoints(); ++i) put(g, pts.Value(i).XYZ());
      } else {
        put(g, c.Value(a).XYZ());
        put(g, c.Value(b).XYZ());
      }
    }
  }
  // The B-curve case has already made the list longer; only the other kinds need it grown here.
  if (lntp->size() < 2) lntp->resize(2, 0);
  (*lntp)[1] = kind;
}

// A stretch of one edge with a single visibility. pieces_of keeps t0 <= t1, which the sorting and
// merging of the pieces rely on.
struct Piece {
  double t0, t1;  // on the 3-D curve of the edge
  int vis;
};

// The visible and hidden pieces of one of the renderer's edges.
std::vector<Piece> pieces_of(HLRBRep_EdgeData &ed, const Spans &self_visible, bool several) {
  // The status must come from the final pass of all bodies against all; self_visible brings the
  // earlier result of the body alone. With a single body, several is false and whatever is not
  // visible counts as hidden by itself.
  HLRAlgo_EdgeStatus &st = ed.Status();
  const Spans vis = visible_spans(st), hid = hidden_spans(st);
  const BRepAdaptor_Curve &c = ed.Geometry().GetCurve();
  if (ed.Vertical()) {  // seen end on: no extent in the view, one piece
    int v = QZ_render_hidden_by_self_c;
    if (!vis.empty()) v = QZ_render_visible_c;
    else if (several && !self_visible.empty()) v = QZ_render_hidden_by_other_c;
    return {{c.FirstParameter(), c.LastParameter(), v}};
  }
  double lo, hi;
  Standard_ShortReal tlo, thi;
  st.Bounds(lo, tlo, hi, thi);
  // Every end of every span becomes a cut. For an edge from 0 to 10, visible over 0 to 4 and
  // self-visible over 0 to 7, the cuts are 0, 4, 7 and 10: the pieces come out visible, hidden by
  // another, hidden by itself.
  std::vector<double> cuts{lo, hi};
  for (const Spans *sp : {&vis, &hid, &self_visible})
    for (const auto &p : *sp) cuts.insert(cuts.end(), {p.first, p.second});
  std::sort(cuts.begin(), cuts.end());
  // Cuts closer than this are one cut, so rounding makes no sliver pieces. An edge whose whole
  // range is no longer than this yields no pieces.
  const double eps = 1e-9 * std::max(1.0, hi - lo);
  std::vector<double> at;
  for (double t : cuts)
    if (t >= lo - eps && t <= hi + eps && (at.empty() || t - at.back() > eps)) at.push_back(std::clamp(t, lo, hi));
  std::vector<Piece> out;
  for (size_t k = 0; k + 1 < at.size(); ++k) {
    // No span starts or ends between neighbouring cuts, beyond the eps slack, so the midpoint
    // answers for the whole interval.
    const double mid = 0.5 * (at[k] + at[k + 1]);
    int v = QZ_render_hidden_by_self_c;
    if (inside(vis, mid)) v = QZ_render_visible_c;
    else if (several && inside(self_visible, mid)) v = QZ_render_hidden_by_other_c;
    // Spans are in the projection's parameter and pieces in the 3-D curve's, so each cut is
    // converted; the ends are then put in rising order.
    const double t0 = ed.Geometry().Parameter3d(at[k]), t1 = ed.Geometry().Parameter3d(at[k + 1]);
    out.push_back({std::min(t0, t1), std::max(t0, t1), v});
  }
  return out;
}

struct Output {
  const QZ_SESSION_callbacks_t &cb;
  // Written by the callback through its last argument. Once it is nonzero no further callback is
  // made, closing ones included.
  int failure = 0;
  void call(QZ_GO_segment_f_t f, int type, QZ_tag_t tag, const std::vector<double> &g, const std::vector<int> &l) {
    if (failure || !f) return;
    // Empty arrays go out as null with length 0. The tag pointer is to a local, so it is good only
    // during the call.
    f(type, 1, &tag, static_cast<int>(g.size()), g.empty() ? nullptr : g.data(), static_cast<int>(l.size()),
      l.empty() ? nullptr : l.data(), &failure);
  }
};

}  // namespace

extern "C" QZ_error_t QZ_TOPOL_render_line(int n_entities, const QZ_tag_t *entities, const QZ_tag_t *transfs,
                                           QZ_tag_t view_transf, const QZ_TOPOL_render_line_o_t *options) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (n_entities < 0 || (n_entities > 0 && !entities)) return QZ_ERROR_bad_argument;
    gp_Trsf view;
    // Checked before the empty case, so a bad view transform is an error even with no entities.
    if (QZ_error_t e = get_transf(s, view_transf, &view)) return e;
    if (n_entities == 0) return QZ_ERROR_no_errors;
    const QZ_SESSION_callbacks_t cb = s.go_callbacks;
    if (!cb.go_open_segment || !cb.go_output_segment || !cb.go_close_segment) return QZ_ERROR_bad_argument;
    // Zero means no usable tolerance was given: absent, not positive, infinite or NaN.
    // line_geometry then picks its own.
    const double chord = options && options->has_curve_tolerance && options->curve_tolerance > 0 &&
                                 std::isfinite(options->curve_tolerance)
                             ? options->curve_tolerance
                             : 0;

    std::vector<Entity> ents(n_entities);
    for (int i = 0; i < n_entities; ++i) {
      const Slot *sl;
      if (QZ_error_t e = need(s, entities[i], QZ_CLASS_body, &sl)) return e;
      const BodyData *bd = data_of<BodyData>(sl);
      Entity &en = ents[i];
      en.body = entities[i];
      en.shape = bd->shape;
      // The view's sub-shapes already carry the body's own location: only the caller's moves them.
      TopLoc_Location at;
      if (transfs && transfs[i]) {
        gp_Trsf t;
        if (QZ_error_t e = get_transf(s, transfs[i], &t)) return e;
        if (std::fabs(t.ScaleFactor() - 1) > 1e-12) return QZ_ERROR_bad_argument;  // a location moves rigidly
        at = TopLoc_Location(t);
        en.shape = en.shape.Moved(at);
      }
      // Edges and faces get the same move as the shape, because the outliner's tables are looked
      // up by TShape and location together.
      for (size_t k = 0; k < bd->view->edge_shapes.size(); ++k)
        en.edges.push_back({TopoDS::Edge(bd->view->edge_shapes[k].Moved(at)), bd->edges[k]});
      for (size_t k = 0; k < bd->view->face_shapes.size(); ++k)
        en.faces.push_back({TopoDS::Face(bd->view->face_shapes[k].Moved(at)), bd->faces[k]});
    }

    Handle(HLRBRep_Algo) algo = new HLRBRep_Algo;
    for (const Entity &en : ents) algo->Add(en.shape);
    // No perspective, so the view is a parallel projection.
    algo->Projector(HLRAlgo_Projector(view, Standard_False, 0));
    algo->Update();
    Handle(HLRBRep_Data) ds = algo->DataStructure();
    if (ds.IsNull()) return QZ_ERROR_modelling_failure;
    // Renderer edges count from 1, hence the extra slot at 0 in the table below.
    const int n_edges = ds->NbEdges();
    // With several bodies, what each hides of itself tells hidden by itself from hidden by another.
    std::vector<Spans> self_visible(n_edges + 1);
    if (n_entities > 1) {
      for (int i = 1; i <= algo->NbShapes(); ++i) {
        // Each round starts from everything visible and hides one body by itself alone. Its spans
        // are saved at once, since the next ShowAll wipes them.
        algo->ShowAll();
        algo->Hide(i);
        int v1, v2, e1, e2, f1, f2;
        algo->ShapeBounds(i).Bounds(v1, v2, e1, e2, f1, f2);
        for (int e = e1; e <= e2; ++e) self_visible[e] = visible_spans(ds->EDataArray().ChangeValue(e).Status());
      }
    }
    // Clears the last self-hiding round, then hides all bodies by all; pieces_of reads these
    // statuses from here on.
    algo->ShowAll();
    algo->Hide();

    Output out{cb};
    for (int i = 1; i <= algo->NbShapes() && !out.failure; ++i) {
      const Entity &en = ents[i - 1];
      HLRTopoBRep_Data &topo = algo->ShapeBounds(i).Shape()->DataStructure();
      // Body edges are assigned first and outlines only inserted, so a line that is both stays an
      // edge.
      std::map<const void *, Source> sources;  // by the TShape of the renderer's edges
      for (size_t k = 0; k < en.edges.size(); ++k) {
        const TopoDS_Edge &edge = en.edges[k].first;
        // Every split piece leads back to the same index k, which lets its stretches be collected
        // on the one body edge.
        if (topo.EdgeHasSplE(edge))
          for (const TopoDS_Shape &piece : topo.EdgeSplE(edge)) sources[piece.TShape().get()] = {int(k), 0};
        sources[edge.TShape().get()] = {int(k), 0};
      }
      // The outliner's "internal lines" of a face are where its surface turns away from the viewer.
      for (const auto &f : en.faces)
        if (topo.FaceHasIntL(f.first))
          for (const TopoDS_Shape &o : topo.FaceIntL(f.first)) sources.insert({o.TShape().get(), Source{-1, f.second}});

      int v1, v2, e1, e2, f1, f2;
      algo->ShapeBounds(i).Bounds(v1, v2, e1, e2, f1, f2);
      // Pieces (3-D parameter range on the body's edge, visibility) of each edge, and outlines.
      std::vector<std::vector<Piece>> pieces(en.edges.size());
      std::vector<std::pair<QZ_tag_t, int>> outlines;  // face, renderer edge
      for (int e = e1; e <= e2; ++e) {
        const TopoDS_Edge edge = TopoDS::Edge(ds->EdgeMap()(e));
        auto it = sources.find(edge.TShape().get());
        // Renderer edges that are neither a body's edge nor a face outline are left out, as are
        // degenerated ones.
        if (it == sources.end() || BRep_Tool::Degenerated(edge)) continue;
        if (it->second.edge >= 0)
          for (const Piece &p : pieces_of(ds->EDataArray().ChangeValue(e), self_visible[e], n_entities > 1))
            pieces[it->second.edge].push_back(p);
        else
          outlines.push_back({it->second.face, e});
      }

      out.call(cb.go_open_segment, QZ_render_segment_entity_c, en.body, {}, {i});
      // Sends one line as open, geometry, visibility, close. The pieces are taken by value because
      // they are sorted and may be added to here.
      auto line = [&](int type, QZ_tag_t tag, const TopoDS_Edge &edge, std::vector<Piece> ps) {
        std::vector<double> geom;
        std::vector<int> lntp{i};
        line_geometry(edge, chord, &geom, &lntp);
        out.call(cb.go_open_segment, type, tag, {}, {i});
        out.call(cb.go_output_segment, type, tag, geom, lntp);
        BRepAdaptor_Curve c(edge);
        // An edge the renderer gave no pieces for is still reported, whole and as not drawn. This
        // also ensures merged[0] exists below.
        if (ps.empty()) ps.push_back({c.FirstParameter(), c.LastParameter(), QZ_render_not_drawn_c});
        // Pieces of a split edge arrive in the renderer's order, not along the curve, and merging
        // compares neighbours only.
        std::sort(ps.begin(), ps.end(), [](const Piece &a, const Piece &b) { return a.t0 < b.t0; });
        std::vector<Piece> merged;
        for (const Piece &p : ps) {
          // Joins stretches that differ only by where the outliner split the edge: visible 0 to 4
          // and 4 to 7, then hidden 7 to 10, become visible 0 to 7 and hidden 7 to 10.
          if (!merged.empty() && merged.back().vis == p.vis) merged.back().t1 = std::max(merged.back().t1, p.t1);
          else merged.push_back(p);
        }
        const int n = static_cast<int>(merged.size());
        std::vector<double> points;
        // n stretches give n + 1 points, and their codes are written twice, in two runs of n. Two
        // stretches make 3 points and 4 codes.
        std::vector<int> kinds(2 * n);
        put(&points, c.Value(merged[0].t0).XYZ());
        for (int k = 0; k < n; ++k) {
          put(&points, c.Value(merged[k].t1).XYZ());
          kinds[k] = kinds[n + k] = merged[k].vis;
        }
        out.call(cb.go_output_segment, QZ_render_segment_visibility_c, tag, points, kinds);
        out.call(cb.go_close_segment, type, tag, {}, {i});
      };
      for (size_t k = 0; k < en.edges.size() && !out.failure; ++k)
        if (!BRep_Tool::Degenerated(en.edges[k].first))
          line(QZ_render_segment_edge_c, en.edges[k].second, en.edges[k].first, pieces[k]);
      // Outlines follow all of the body's edges. Each is sent as its own line with the renderer's
      // own edge as geometry, under the tag of its face, so one face may have several.
      for (const auto &o : outlines) {
        if (out.failure) break;
        line(QZ_render_segment_outline_c, o.first, TopoDS::Edge(ds->EdgeMap()(o.second)),
             pieces_of(ds->EDataArray().ChangeValue(o.second), self_visible[o.second], n_entities > 1));
      }
      out.call(cb.go_close_segment, QZ_render_segment_entity_c, en.body, {}, {i});
    }
    // A callback's -1011 is returned as memory full, any other nonzero value as a modelling
    // failure.
    if (out.failure) return out.failure == -1011 ? QZ_ERROR_memory_full : QZ_ERROR_modelling_failure;
    return QZ_ERROR_no_errors;
  });
}
