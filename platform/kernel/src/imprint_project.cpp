// Curves projected onto faces and imprinted there: along the faces' normals (OpenCASCADE's normal
// projection) or along a direction (the section of the faces with the curve swept forward along
// it). Every projected piece remembers its curve and face, so that the tracking can name both
// for each edge the splitter leaves.
#include "explore.h"
#include "input_checks.h"
#include "imprint_support.h"
#include "local_ops.h"
#include "topo_view.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepAlgo_NormalProjection.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <Bnd_Box.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Precision.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <functional>

using namespace qzk;

namespace qzk {

// Shared with the other imprint calls. A null or too short vector gives a bad argument and leaves
// dir untouched, so callers must test the result before they use the direction.
QZ_error_t unit_direction(const QZ_VECTOR_t *direction, gp_Dir *dir) {
  if (!direction) return QZ_ERROR_bad_argument;
  gp_Vec v(direction->coord[0], direction->coord[1], direction->coord[2]);
  // gp_Dir divides by the length and raises an exception for a zero vector, so the length is
  // tested first. The limit is an absolute 1e-7: (0, 0, 5e-8) is refused although it has a clear
  // heading.
  if (v.Magnitude() < Precision::Confusion()) return QZ_ERROR_bad_argument;
  *dir = gp_Dir(v);
  return QZ_ERROR_no_errors;
}

QZ_error_t given_faces(const Session &s, int n_faces, const QZ_tag_t *faces, QZ_tag_t *body,
                       std::vector<int> *indices) {
  TopoRef ref;
  // The indices go straight to the lookup, which fills them; body is written only once the lookup
  // has succeeded.
  if (QZ_error_t e = topols_of_one_body(s, n_faces, faces, QZ_CLASS_face, &ref, indices)) return e;
  *body = ref.body;
  return QZ_ERROR_no_errors;
}

void clear_tracking(QZ_TOPOL_track_r_t *tracking) {
  // A null tracking means the caller wants no report. Emptying it up front means that a call which
  // fails later does not leave old counts and pointers to be read.
  if (tracking) *tracking = QZ_TOPOL_track_r_t{0, nullptr};
}

}  // namespace qzk

namespace {

// What a projector yields. The face is looked up in the body's view afterwards to find its tag,
// and a piece whose face is not found there is dropped.
struct Piece {
  TopoDS_Face face;   // as the body uses it
  TopoDS_Shape edge;  // lying on the face
};
using Projector = std::function<QZ_error_t(const TopoDS_Edge &curve, const TopoDS_Shape &faces, std::vector<Piece> *)>;

// Projected edges are approximations: their deviation is kept to the caller's tolerance, though
// never below what the modeller can resolve.
double fit_tolerance(double tolerance) { return std::max(tolerance, Precision::Confusion()); }

// How far the piece strays from the curve, sampled along the piece. OpenCASCADE's own bound
// measures between whole shapes, so a piece touching the curve at one end would pass it.
double farthest_from(const TopoDS_Edge &piece, const TopoDS_Edge &curve) {
  BRepAdaptor_Curve pc(piece), cc(curve);
  double worst = 0;
  // Nine samples, both ends included, so a piece that only touches the curve at one end is still
  // measured along its length.
  for (int i = 0; i <= 8; ++i) {
    const gp_Pnt p = pc.Value(pc.FirstParameter() + (pc.LastParameter() - pc.FirstParameter()) * i / 8.0);
    GeomAPI_ProjectPointOnCurve near(p, cc.Curve().Curve(), cc.FirstParameter(), cc.LastParameter());
    double d = near.NbPoints() ? near.LowerDistance() : RealLast();
    // The projection finds only feet of perpendiculars within the curve's range, and there may be
    // none. For a straight curve from x = 0 to 10 and a point at x = 12 on the same line, the
    // distance 2 comes from the end point; without the ends it would be RealLast and the piece
    // would be dropped.
    d = std::min({d, p.Distance(cc.Value(cc.FirstParameter())), p.Distance(cc.Value(cc.LastParameter()))});
    worst = std::max(worst, d);
  }
  return worst;
}

// Builds the projector for the normal calls. The options are read here, once, and the projector
// keeps its own copies of the limit and the tolerance.
Projector along_normals(double tolerance, const QZ_imprint_cus_normal_o_t *options) {
  // -1 stands for no limit, which is also what null options give. Zero is a real limit, so the
  // tests below are for bound >= 0.
  const double bound = options && options->use_max_distance ? options->max_distance : -1.0;
  return [=](const TopoDS_Edge &curve, const TopoDS_Shape &faces, std::vector<Piece> *out) -> QZ_error_t {
    BRepAlgo_NormalProjection proj(faces);
    proj.Add(curve);
    const double tol = fit_tolerance(tolerance);
    // The tolerance in space, then the one in the surface's parameters, a hundredth of it but not
    // below PConfusion: 1e-3 gives 1e-3 and 1e-5, while 0 gives 1e-7 and 1e-9. The rest asks for
    // C2 curves of degree up to 14 in at most 16 segments.
    proj.SetParams(tol, std::max(tol * 1e-2, Precision::PConfusion()), GeomAbs_C2, 14, 16);
    // The limit is raised to the fitting tolerance, since a piece may be off by that much through
    // approximation alone. With a limit of 0, a curve lying on the face still leaves its piece.
    if (bound >= 0) proj.SetMaxDistance(std::max(bound, tol));
    proj.SetLimit(Standard_True);
    proj.Build();
    if (!proj.IsDone()) return QZ_ERROR_no_errors;  // nothing of the curve reaches a face
    for (Explorer ex(proj.Projection(), TopAbs_EDGE); ex.More(); ex.Next()) {
      const TopoDS_Edge &piece = TopoDS::Edge(ex.Current());
      // The second test of the limit, made on the piece itself and with the same floor as above,
      // so that the two agree. One sample beyond the limit drops the whole piece; it is not
      // trimmed.
      if (bound >= 0 && farthest_from(piece, curve) > std::max(bound, tol)) continue;
      // Couple gives back the face the piece was projected onto, which is how the piece keeps its
      // link to the body.
      out->push_back({TopoDS::Face(proj.Couple(piece)), piece});
    }
    return QZ_ERROR_no_errors;
  };
}

// Faces whose normal is this close to square with the projection direction run along it.
constexpr double kAlongDirection = 1e-6;

// Builds the projector for the vector calls: sweep the curve along the direction, section the
// faces with the sweep, and keep the section edges with the face each lies on.
Projector along_vector(const gp_Dir &dir) {
  // The direction must be captured by value: along() passes a local variable that is gone by the
  // time the projector runs.
  return [=](const TopoDS_Edge &curve, const TopoDS_Shape &faces, std::vector<Piece> *out) -> QZ_error_t {
    Bnd_Box box;
    BRepBndLib::Add(faces, box);
    BRepBndLib::Add(curve, box);
    // The box holds both the faces and the curve, so no face point is farther from the curve than
    // its diagonal. Twice that plus 1 carries the sweep clear through the faces: a 3 by 4 flat box
    // has a diagonal of 5 and gives a reach of about 11.
    const double reach = 2 * std::sqrt(box.SquareExtent()) + 1.0;
    // The sweep starts a little behind the curve so that a curve lying on a face cuts it inside.
    gp_Trsf back;
    back.SetTranslation(gp_Vec(dir) * -kImprintOnTol);
    // The length makes up for the step back, so the sweep still ends a full reach ahead of the
    // curve. It runs forward only: faces behind the curve by more than the step are not met. The
    // transform works on a copy, leaving the curve's edge as it was.
    BRepPrimAPI_MakePrism prism(BRepBuilderAPI_Transform(curve, back, Standard_True).Shape(),
                                gp_Vec(dir) * (reach + kImprintOnTol), Standard_True);
    if (!prism.IsDone()) return QZ_ERROR_no_errors;  // a curve along the direction has no trace
    // The last argument holds back the computation, so that the settings below take effect before
    // Build. The faces are the first argument, and both the pcurves and the ancestor lookup refer
    // to that side.
    BRepAlgoAPI_Section sec(faces, prism.Shape(), Standard_False);
    sec.ComputePCurveOn1(Standard_True);
    sec.Approximation(Standard_True);
    sec.Build();
    if (!sec.IsDone() || sec.HasErrors()) return QZ_ERROR_modelling_failure;
    for (Explorer ex(sec.Shape(), TopAbs_EDGE); ex.More(); ex.Next()) {
      TopoDS_Shape face;
      if (!sec.HasAncestorFaceOn1(ex.Current(), face)) continue;
      // A face running along the direction only meets the sweep in the shadow of one point.
      BRepAdaptor_Curve c(TopoDS::Edge(ex.Current()));
      gp_Dir n;
      // The normal is taken near the middle of the section edge. Projecting straight down, a
      // vertical wall gives a product of 0 and its edge is dropped, while a wall leaning by 0.001
      // radian gives about 0.001 and keeps it. An edge with no normal to be found is dropped too.
      if (!face_normal_near(TopoDS::Face(face), c.Value((c.FirstParameter() + c.LastParameter()) / 2), &n) ||
          std::abs(n.Dot(dir)) < kAlongDirection)
        continue;
      out->push_back({TopoDS::Face(face), ex.Current()});
    }
    return QZ_ERROR_no_errors;
  };
}

QZ_error_t check_curves(int n_curves, const QZ_tag_t *curves, const QZ_INTERVAL_t *intervals, double tolerance) {
  // Written as !(tolerance >= 0) so that a NaN is refused as well; tolerance < 0 would let it
  // through.
  if (n_curves < 1 || !curves || !intervals || !(tolerance >= 0)) return QZ_ERROR_bad_argument;
  return QZ_ERROR_no_errors;
}

// The faces a call projects onto when none are given: every face of the body.
QZ_error_t all_faces(const Session &s, QZ_tag_t body, std::vector<int> *indices) {
  // The class is checked before the body's data is fetched, as the tag comes straight from the
  // caller.
  if (QZ_error_t e = need(s, body, QZ_CLASS_body, nullptr)) return e;
  const BodyData *bd = body_data(s, body);
  // A body without faces has nothing to project onto, and is reported as the wrong type of body,
  // not as a missed face.
  if (bd->view->face_shapes.empty()) return QZ_ERROR_bad_body_type;
  for (size_t i = 0; i < bd->view->face_shapes.size(); ++i) indices->push_back(static_cast<int>(i));
  return QZ_ERROR_no_errors;
}

// Projects each curve onto the faces, splits the body along every piece and tracks each edge
// left on a piece back to its curve and face.
QZ_error_t imprint_projected(Session &s, QZ_tag_t body, const std::vector<int> &faces, int n_curves,
                             const QZ_tag_t *curves, const QZ_INTERVAL_t *intervals, const Projector &project,
                             std::vector<TrackRecord> *records) {
  const BodyData *bd = body_data(s, body);
  const TopoDS_Shape onto = faces_of(*bd->view, &faces);
  struct Source {
    QZ_tag_t curve, face;
  };
  // Runs in step with tools: sources[i] names the curve and face behind tools[i]. The tracking
  // below relies on it, so the two must be added to together.
  std::vector<Source> sources;
  std::vector<TopoDS_Shape> tools;
  for (int k = 0; k < n_curves; ++k) {
    Handle(Geom_Curve) c;
    TopoDS_Edge edge;
    // An error for one curve ends the call here. Splitting waits until all the curves are
    // projected, so the body has not been divided at that point.
    if (QZ_error_t e = curve_edge(s, curves[k], s.find(body)->partition, intervals[k].value[0],
                                  intervals[k].value[1], &c, &edge))
      return e;
    std::vector<Piece> pieces;
    if (QZ_error_t e = project(edge, onto, &pieces)) return e;
    for (const Piece &p : pieces) {
      const int fi = bd->view->find_face(p.face);
      // Skipped before either list grows, which keeps them in step.
      if (fi < 0) continue;
      sources.push_back({curves[k], bd->faces[fi]});
      tools.push_back(p.edge);
    }
  }
  if (tools.empty()) return QZ_ERROR_missed_face;
  Imprinted out;
  Handle(BRepTools_History) tool_history;
  // All pieces go into one split. Every curve is thus projected onto the undivided faces, and the
  // face tags in sources are those from before the split.
  if (QZ_error_t e = split_body(s, body, tools, &out, &tool_history)) return e;
  // Fetched again because the split changed the body: the tags looked up next must be those of the
  // result.
  bd = body_data(s, body);
  for (size_t i = 0; i < tools.size(); ++i)
    for (QZ_tag_t t : tool_image_tags(*bd, tool_history, tools[i])) {
      if (class_of(s, t) != QZ_CLASS_edge) continue;
      // Pieces can end up on the same edge. Two pieces of curve A on face F that share edge E give
      // one record, while a piece of curve B there gives a second record for E. The test reads two
      // originals per record, so records may hold only those made here.
      const bool seen = std::any_of(records->begin(), records->end(), [&](const TrackRecord &r) {
        return r.products[0] == t && r.originals[0] == sources[i].curve && r.originals[1] == sources[i].face;
      });
      if (!seen)
        records->push_back({QZ_TOPOL_track_derive_c,
                            {sources[i].curve, sources[i].face},
                            {class_of(s, sources[i].curve), QZ_CLASS_face},
                            {t}});
    }
  // The split went through but left no edge on any piece, which is reported like a curve that
  // reached no face.
  if (records->empty()) return QZ_ERROR_missed_face;
  return QZ_ERROR_no_errors;
}

// The edges of the records, each once, in record order.
QZ_error_t write_edges(const std::vector<TrackRecord> &records, int *n_new_edges, QZ_tag_t **new_edges) {
  // An edge can stand in several records, one for each pair of curve and face, so repeats are
  // dropped here.
  std::vector<QZ_tag_t> edges;
  for (const TrackRecord &r : records)
    if (std::find(edges.begin(), edges.end(), r.products[0]) == edges.end()) edges.push_back(r.products[0]);
  // Without a place for the count the edges are not handed out at all, even if new_edges is given.
  if (n_new_edges) out_array(edges, n_new_edges, new_edges);
  return QZ_ERROR_no_errors;
}

void clear_edges(int *n_new_edges, QZ_tag_t **new_edges) {
  if (n_new_edges) *n_new_edges = 0;
  if (new_edges) *new_edges = nullptr;
}

// The run of one call: the faces chosen, the curves imprinted, the records handed to `finish`.
template <class Faces, class Finish>
QZ_error_t run_projection(const char *function, int n_curves, const QZ_tag_t *curves, const QZ_INTERVAL_t *intervals,
                          double tolerance, Faces choose_faces, const Projector &project, Finish finish) {
  // The steps run in a fixed order, and the first error ends the call. finish runs only after a
  // successful imprint, so on failure the outputs stay as the entry point cleared them.
  return run_change(function, [&](Session &s) -> QZ_error_t {
    if (QZ_error_t e = check_curves(n_curves, curves, intervals, tolerance)) return e;
    QZ_tag_t body = 0;
    std::vector<int> faces;
    if (QZ_error_t e = choose_faces(s, &body, &faces)) return e;
    std::vector<TrackRecord> records;
    if (QZ_error_t e = imprint_projected(s, body, faces, n_curves, curves, intervals, project, &records)) return e;
    return finish(records);
  });
}

auto faces_given(int n_faces, const QZ_tag_t *faces) {
  // Copies the pointer, not the array, so the result must be used while the caller's array lives;
  // the entry points use it within the same call.
  return [=](const Session &s, QZ_tag_t *body, std::vector<int> *indices) {
    return given_faces(s, n_faces, faces, body, indices);
  };
}

auto faces_of_body(QZ_tag_t body) {
  // The body's counterpart of faces_given, with the same signature, so that run_projection need
  // not know which kind of call it serves.
  return [=](const Session &s, QZ_tag_t *out, std::vector<int> *indices) {
    *out = body;
    return all_faces(s, body, indices);
  };
}

auto to_tracking(QZ_TOPOL_track_r_t *tracking) {
  return [=](const std::vector<TrackRecord> &records) {
    write_tracking(records, tracking);
    return QZ_ERROR_no_errors;
  };
}

auto to_edges(int *n_new_edges, QZ_tag_t **new_edges) {
  return [=](const std::vector<TrackRecord> &records) { return write_edges(records, n_new_edges, new_edges); };
}

// A direction that cannot be used turns every projection along it into a bad argument.
Projector along(const QZ_VECTOR_t *direction) {
  gp_Dir dir;
  // The projector is built before the run starts, so the error is held in it and comes out when
  // the first curve is projected. Bad curves, intervals or faces are therefore reported ahead of a
  // null or zero direction.
  if (unit_direction(direction, &dir))
    return [](const TopoDS_Edge &, const TopoDS_Shape &, std::vector<Piece> *) { return QZ_ERROR_bad_argument; };
  return along_vector(dir);
}

}  // namespace

extern "C" QZ_error_t QZ_FACE_imprint_cus_normal(int n_faces, const QZ_tag_t *faces, int n_curves,
                                                 const QZ_tag_t *curves, const QZ_INTERVAL_t *intervals,
                                                 double tolerance, const QZ_imprint_cus_normal_o_t *options,
                                                 QZ_TOPOL_track_r_t *tracking) {
  clear_tracking(tracking);
  // The options are read while the arguments are built, before any checks run, which is why
  // along_normals must accept null options.
  return run_projection(__func__, n_curves, curves, intervals, tolerance, faces_given(n_faces, faces),
                        along_normals(tolerance, options), to_tracking(tracking));
}

extern "C" QZ_error_t QZ_BODY_imprint_cus_normal(QZ_tag_t body, int n_curves, const QZ_tag_t *curves,
                                                 const QZ_INTERVAL_t *intervals, double tolerance,
                                                 const QZ_imprint_cus_normal_o_t *options,
                                                 QZ_TOPOL_track_r_t *tracking) {
  clear_tracking(tracking);
  return run_projection(__func__, n_curves, curves, intervals, tolerance, faces_of_body(body),
                        along_normals(tolerance, options), to_tracking(tracking));
}

extern "C" QZ_error_t QZ_BODY_imprint_curves_normal(QZ_tag_t body, int n_curves, const QZ_tag_t *curves,
                                                    const QZ_INTERVAL_t *intervals, double tolerance,
                                                    int *n_new_edges, QZ_tag_t **new_edges) {
  clear_edges(n_new_edges, new_edges);
  // This call has no options, and the null passed for them means no limit on distance.
  return run_projection(__func__, n_curves, curves, intervals, tolerance, faces_of_body(body),
                        along_normals(tolerance, nullptr), to_edges(n_new_edges, new_edges));
}

extern "C" QZ_error_t QZ_FACE_imprint_cus_vec(int n_faces, const QZ_tag_t *faces, int n_curves, const QZ_tag_t *curves,
                                              const QZ_INTERVAL_t *intervals, const QZ_VECTOR_t *direction,
                                              double tolerance, const QZ_imprint_cus_vec_o_t *options,
                                              QZ_TOPOL_track_r_t *tracking) {
  (void)options;
  clear_tracking(tracking);
  // A null direction is let through on purpose: along() turns it into a bad argument inside the
  // run. The other vector calls follow the same pattern.
  if (direction && !good_vector(*direction)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run_projection(__func__, n_curves, curves, intervals, tolerance, faces_given(n_faces, faces), along(direction),
                        to_tracking(tracking));
}

extern "C" QZ_error_t QZ_BODY_imprint_cus_vec(QZ_tag_t body, int n_curves, const QZ_tag_t *curves,
                                              const QZ_INTERVAL_t *intervals, const QZ_VECTOR_t *direction,
                                              double tolerance, const QZ_imprint_cus_vec_o_t *options,
                                              QZ_TOPOL_track_r_t *tracking) {
  (void)options;
  clear_tracking(tracking);
  if (direction && !good_vector(*direction)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run_projection(__func__, n_curves, curves, intervals, tolerance, faces_of_body(body), along(direction),
                        to_tracking(tracking));
}

extern "C" QZ_error_t QZ_FACE_imprint_cus_vector(int n_faces, const QZ_tag_t *faces, int n_curves,
                                                 const QZ_tag_t *curves, const QZ_INTERVAL_t *intervals,
                                                 const QZ_VECTOR_t *direction, double tolerance, int *n_new_edges,
                                                 QZ_tag_t **new_edges) {
  // The outputs are cleared before the direction is tested, so that even a refused call leaves
  // them empty.
  clear_edges(n_new_edges, new_edges);
  if (direction && !good_vector(*direction)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run_projection(__func__, n_curves, curves, intervals, tolerance, faces_given(n_faces, faces), along(direction),
                        to_edges(n_new_edges, new_edges));
}

extern "C" QZ_error_t QZ_BODY_imprint_curves_vector(QZ_tag_t body, int n_curves, const QZ_tag_t *curves,
                                                    const QZ_INTERVAL_t *intervals, const QZ_VECTOR_t *direction,
                                                    double tolerance, int *n_new_edges, QZ_tag_t **new_edges) {
  clear_edges(n_new_edges, new_edges);
  if (direction && !good_vector(*direction)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run_projection(__func__, n_curves, curves, intervals, tolerance, faces_of_body(body), along(direction),
                        to_edges(n_new_edges, new_edges));
}
