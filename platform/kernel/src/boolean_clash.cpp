// Clash tests between bodies, faces and edges.
#include "boolean_support.h"
#include "explore.h"
#include "topo_view.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>

using namespace qzk;

namespace {

// The same figure bounds distances, shared lengths, shared areas and shared volumes, so changing
// it moves both what counts as contact and how small an overlap is ignored.
constexpr double kTol = 1e-6;

// GProp takes density as one unless told otherwise, so the mass read back is the volume or the
// area itself.
double measure(const TopoDS_Shape &s, bool volume) {
  GProp_GProps p;
  if (volume) BRepGProp::VolumeProperties(s, p);
  else BRepGProp::SurfaceProperties(s, p);
  return p.Mass();
}

double measure_length(const TopoDS_Shape &s) {
  GProp_GProps p;
  BRepGProp::LinearProperties(s, p);
  return p.Mass();
}

bool has_solid(const TopoDS_Shape &s) { return Explorer(s, TopAbs_SOLID).More(); }

// The edge lies on the shape: its ends and middle do.
bool lies_on(const TopoDS_Edge &e, const TopoDS_Shape &s) {
  BRepAdaptor_Curve c(e);
  // Fractions of the parameter range: a curve running from 2 to 6 is sampled at 2, 4 and 6, and
  // one sample farther off than kTol settles it as not lying there.
  for (double f : {0.0, 0.5, 1.0}) {
    TopoDS_Vertex v = BRepBuilderAPI_MakeVertex(c.Value(c.FirstParameter() + f * (c.LastParameter() - c.FirstParameter())));
    BRepExtrema_DistShapeShape d(v, s);
    if (!d.IsDone() || d.Value() > kTol) return false;
  }
  return true;
}

// The edge runs along the shape for some length (not only through a point).
bool shares_stretch(const TopoDS_Edge &e, const TopoDS_Shape &s) {
  // The common part of an edge and a shape holds edges only where they overlap. A mere crossing
  // leaves a vertex, whose length is zero.
  BRepAlgoAPI_Common common(e, s);
  common.SetFuzzyValue(kTol);
  common.Build();
  if (!common.IsDone() || common.HasErrors()) return false;
  return measure_length(common.Shape()) > kTol;
}

// The kind of contact between two faces that touch: coincident area (abut or coincide), a
// crossing, or a touch along edges or at points.
int face_contact(const TopoDS_Face &a, const TopoDS_Face &b) {
  BRepAlgoAPI_Common common(a, b);
  common.SetFuzzyValue(kTol);
  common.Build();
  if (common.IsDone() && !common.HasErrors())
    for (Explorer ex(common.Shape(), TopAbs_FACE); ex.More(); ex.Next()) {
      GProp_GProps props;
      BRepGProp::SurfaceProperties(ex.Current(), props);
      if (props.Mass() <= kTol) continue;
      gp_Dir na, nb;
      // Normals pointing the same way mean coincide, opposed ones abut. A piece where either
      // normal cannot be had is passed over and the next one tried.
      if (face_normal_near(a, props.CentreOfMass(), &na) && face_normal_near(b, props.CentreOfMass(), &nb))
        return na.Dot(nb) > 0 ? QZ_clash_coincide_c : QZ_clash_abut_c;
    }
  // A section edge away from both boundaries means the faces cross.
  BRepAlgoAPI_Section sec(a, b);
  if (sec.IsDone())
    for (Explorer ex(sec.Shape(), TopAbs_EDGE); ex.More(); ex.Next()) {
      bool on_boundary = false;
      for (const TopoDS_Face *f : {&a, &b}) {
        // Gathered into one compound, so each sample point is measured against the whole boundary
        // at once. Lying on either face's boundary is enough: a wall standing on a floor meets it
        // along the wall's own edge, which is no crossing.
        TopoDS_Compound edges;
        BRep_Builder bb;
        bb.MakeCompound(edges);
        for (Explorer e(*f, TopAbs_EDGE); e.More(); e.Next()) bb.Add(edges, e.Current());
        on_boundary = on_boundary || lies_on(TopoDS::Edge(ex.Current()), edges);
      }
      if (!on_boundary) return QZ_clash_interfere_c;
    }
  // Also the answer when neither the common nor the section could be computed.
  return QZ_clash_touch_c;
}

// Shapes whose boxes (from their geometry and tolerances, never smaller than the shapes) stand
// more than the clash distance apart cannot clash; the distance between two whole bodies costs
// about as much as a boolean.
bool boxes_apart(const TopoDS_Shape &a, const TopoDS_Shape &b) {
  Bnd_Box ba, bb;
  BRepBndLib::Add(a, ba, Standard_False);
  BRepBndLib::Add(b, bb, Standard_False);
  // An empty box tells nothing, so the pair goes on to the exact distance test.
  if (ba.IsVoid() || bb.IsVoid()) return false;
  ba.Enlarge(kTol);
  return ba.IsOut(bb);
}

// Shared volume is tried first, and only bodies without a measurable one are compared face by
// face. The caller has already found them within kTol of each other, which is why touch is the
// fallback.
int body_contact(const TopoDS_Shape &a, const TopoDS_Shape &b) {
  BRepAlgoAPI_Common common(a, b);
  common.Build();
  if (common.IsDone() && !common.HasErrors()) {
    double v = measure(common.Shape(), true);
    if (v > kTol) {
      // The allowance is relative above volume 1 and absolute below it: a common volume of 500 may
      // differ by 0.0005. Two equal bodies satisfy both tests and are reported as a in b, the
      // first one asked.
      if (std::fabs(v - measure(a, true)) <= 1e-6 * std::max(1.0, v)) return QZ_clash_a_in_b_c;
      if (std::fabs(v - measure(b, true)) <= 1e-6 * std::max(1.0, v)) return QZ_clash_b_in_a_c;
      return QZ_clash_interfere_c;
    }
  }
  for (Explorer fa(a, TopAbs_FACE); fa.More(); fa.Next())
    for (Explorer fb(b, TopAbs_FACE); fb.More(); fb.Next()) {
      BRepExtrema_DistShapeShape d(fa.Current(), fb.Current());
      if (!d.IsDone() || d.Value() > kTol) continue;
      int k = face_contact(TopoDS::Face(fa.Current()), TopoDS::Face(fb.Current()));
      // Other kinds of face contact do not end the scan, since a later pair may still share area.
      if (k == QZ_clash_abut_c || k == QZ_clash_coincide_c) return k;
    }
  return QZ_clash_touch_c;
}

}  // namespace

extern "C" QZ_error_t QZ_TOPOL_clash(int n_topols_1, const QZ_tag_t *topols_1, int n_topols_2,
                                     const QZ_tag_t *topols_2, const QZ_TOPOL_clash_o_t *options, int *n_clashes,
                                     QZ_clash_t **clashes) {
  if (clashes) *clashes = nullptr;
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (n_topols_1 < 1 || !topols_1 || n_topols_2 < 1 || !topols_2 || !n_clashes) return QZ_ERROR_bad_argument;
    // Null options mean both switches are off: the search ends at the first clash and contacts
    // that merely touch are left out.
    const bool all = options && options->find_all;
    const bool touch = options && options->report_touch;
    std::vector<TopoRef> r1(n_topols_1), r2(n_topols_2);
    auto shape_of = [](const TopoRef &r) -> TopoDS_Shape {
      switch (r.cls) {
        case QZ_CLASS_body: return r.bd->shape;
        case QZ_CLASS_face: return r.v->face_shapes[r.index];
        case QZ_CLASS_edge: return r.v->edge_shapes[r.index];
        default: return r.v->vertex_shapes[r.index];
      }
    };
    for (int i = 0; i < n_topols_1; ++i)
      if (QZ_error_t e = resolve(s, topols_1[i], 0, &r1[i])) return e;
    for (int j = 0; j < n_topols_2; ++j)
      if (QZ_error_t e = resolve(s, topols_2[j], 0, &r2[j])) return e;
    // Must come before shape_of is used, because its default branch takes whatever is left to be a
    // vertex.
    for (const auto *rs : {&r1, &r2})
      for (const TopoRef &r : *rs)
        if (r.cls != QZ_CLASS_body && r.cls != QZ_CLASS_face && r.cls != QZ_CLASS_edge && r.cls != QZ_CLASS_vertex)
          return QZ_ERROR_wrong_class;
    std::vector<QZ_clash_t> out;
    // Only recorded clashes stop the search, so a touching pair that is skipped lets it go on.
    for (int i = 0; i < n_topols_1 && (all || out.empty()); ++i)
      for (int j = 0; j < n_topols_2 && (all || out.empty()); ++j) {
        TopoDS_Shape a = shape_of(r1[i]), b = shape_of(r2[j]);
        if (boxes_apart(a, b)) continue;
        BRepExtrema_DistShapeShape d(a, b);
        if (!d.IsDone() || d.Value() > kTol) continue;
        int kind;
        // Whatever is neither two solids nor two faces, such as an edge against a body, is
        // reported as cross, which the touch switch does not filter.
        if (has_solid(a) && has_solid(b)) kind = body_contact(a, b);
        else if (r1[i].cls == QZ_CLASS_face && r2[j].cls == QZ_CLASS_face)
          kind = face_contact(TopoDS::Face(a), TopoDS::Face(b));
        else kind = QZ_clash_cross_c;
        bool touching = kind == QZ_clash_abut_c || kind == QZ_clash_coincide_c || kind == QZ_clash_touch_c;
        if (touching && !touch) continue;
        out.push_back(QZ_clash_t{kind, topols_1[i], topols_2[j], i, j});
        // These records follow the face pair's own and repeat its i and j, so a face touching
        // along one edge gives two records and the count can exceed the number of pairs.
        if (touch && all && r1[i].cls == QZ_CLASS_face && kind == QZ_clash_touch_c) {
          // The first face's edges along which the faces touch.
          for (int e : r1[i].v->face_edges(r1[i].index)) {
            if (shares_stretch(r1[i].v->edge_shapes[e], b))
              out.push_back(QZ_clash_t{QZ_clash_touch_c, r1[i].bd->edges[e], topols_2[j], i, j});
          }
        }
      }
    return out_array(out, n_clashes, clashes);
  });
}
