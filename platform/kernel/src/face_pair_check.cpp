// Checks of one edge and of a pair of faces: an edge whose curve runs against it, two faces of a
// body that meet somewhere other than along what they share.
#include "entities.h"
#include "explore.h"
#include "geometry_access.h"

#include <qz/qz_ext.h>
#include <BOPAlgo_ArgumentAnalyzer.hxx>
#include <BOPAlgo_CheckResult.hxx>
#include <BRepClass3d_SolidExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <vector>

using namespace qzk;

extern "C" QZ_error_t QZ_FACE_check_pair(QZ_tag_t face_1, QZ_tag_t face_2, const QZ_FACE_check_o_t *options,
                                         int *n_faults, QZ_check_fault_t **faults) {
  if (n_faults) *n_faults = 0;
  if (faults) *faults = nullptr;
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!n_faults) return QZ_ERROR_bad_argument;
    if (options && options->max_faults < 0) return QZ_ERROR_bad_argument;
    TopoRef a, b;
    if (QZ_error_t e = resolve(s, face_1, QZ_CLASS_face, &a)) return e;
    if (QZ_error_t e = resolve(s, face_2, QZ_CLASS_face, &b)) return e;
    if (a.body != b.body) return QZ_ERROR_bad_argument;
    std::vector<QZ_check_fault_t> found;
    if (a.index != b.index) {
      // The two faces as the body holds them, so that what they share is one edge or vertex to
      // the analyser and only a meeting elsewhere counts.
      BRep_Builder bb;
      TopoDS_Compound pair;
      bb.MakeCompound(pair);
      bb.Add(pair, a.v->face_shapes[a.index]);
      bb.Add(pair, a.v->face_shapes[b.index]);
      BOPAlgo_ArgumentAnalyzer check;
      check.SetShape1(pair);
      check.ArgumentTypeMode() = Standard_False;
      check.SelfInterMode() = Standard_True;
      check.SmallEdgeMode() = Standard_False;
      check.RebuildFaceMode() = Standard_False;
      check.TangentMode() = Standard_False;
      check.MergeVertexMode() = Standard_False;
      check.MergeEdgeMode() = Standard_False;
      check.ContinuityMode() = Standard_False;
      check.CurveOnSurfaceMode() = Standard_False;
      check.StopOnFirstFaulty() = Standard_True;
      check.Perform();
      if (check.HasFaulty()) {
        gp_Pnt at;
        double u = 0, v = 0;
        BRepClass3d_SolidExplorer::FindAPointInTheFace(a.v->face_shapes[a.index], at, u, v);
        for (const BOPAlgo_CheckResult &r : check.GetCheckResult()) {
          // The analyser names the clashing sub-shapes; a vertex or edge of the pair places it.
          for (const TopoDS_Shape &x : r.GetFaultyShapes1())
            if (x.ShapeType() == TopAbs_VERTEX) at = BRep_Tool::Pnt(TopoDS::Vertex(x));
          found.push_back(QZ_check_fault_t{QZ_check_state_self_int_c, face_1, face_2, vec(at.XYZ())});
          break;
        }
      }
    }
    return out_array(found, n_faults, faults);
  });
}

extern "C" QZ_error_t QZ_EDGE_check(QZ_tag_t edge, const QZ_EDGE_check_o_t *options, int *n_faults,
                                    QZ_check_fault_t **faults) {
  if (n_faults) *n_faults = 0;
  if (faults) *faults = nullptr;
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!n_faults || (options && options->max_faults < 0)) return QZ_ERROR_bad_argument;
    TopoRef r;
    if (QZ_error_t e = resolve(s, edge, QZ_CLASS_edge, &r)) return e;
    std::vector<QZ_check_fault_t> found;
    const TopoView::Edge &ev = r.v->edges[r.index];
    const TopoDS_Edge &e = r.v->edge_shapes[r.index];
    double a, b;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, a, b);
    if (!c.IsNull() && ev.v[0] >= 0 && ev.v[1] >= 0 && ev.v[0] != ev.v[1]) {
      // The curve starts nearer the edge's end than its start: it runs against the edge.
      const gp_Pnt from = BRep_Tool::Pnt(r.v->vertex_shapes[ev.v[0]]), to = BRep_Tool::Pnt(r.v->vertex_shapes[ev.v[1]]);
      const gp_Pnt first = c->Value(a);
      if (first.Distance(to) < first.Distance(from))
        found.push_back(QZ_check_fault_t{QZ_check_state_curve_reversed_c, edge, 0, vec(first.XYZ())});
    }
    return out_array(found, n_faults, faults);
  });
}
