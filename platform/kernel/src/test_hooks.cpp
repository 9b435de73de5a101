// Test-only boolean over OpenCASCADE, rebound through the history component.
#include <qz/qz_test.h>

#include "boolean_support.h"
#include "entities.h"
#include "history_rebind.h"
#include "topo_view.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <TopTools_ListOfShape.hxx>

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

// mendkern: tallies of the view's grown-face shortcut.
extern "C" QZ_error_t QZ_TEST_view_stats(long *records, long *walks) {
  if (!records || !walks) return QZ_ERROR_bad_argument;
  const GrownCounts c = grown_counts();
  *records = c.records;
  *walks = c.walks;
  return QZ_ERROR_no_errors;
}

// kstale: a face's box as the boolean keeps it between calls, and tolerances raised in place, as
// a blend or a boolean raises those of the edges it meets.
#include "boolean_holdout.h"

#include <BRep_Builder.hxx>
#include <TopExp.hxx>
#include <TopoDS_Vertex.hxx>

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
