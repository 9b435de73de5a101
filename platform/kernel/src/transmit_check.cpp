// Transmit files (OpenCASCADE BREP, text or binary) and body checks with OpenCASCADE's analyser.
#include "check_support.h"
#include "entities.h"
#include "explore.h"
#include "geometry_access.h"
#include "history_rebind.h"

#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepCheck_ListOfStatus.hxx>
#include <BRepCheck_Result.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BinTools.hxx>
#include <Bnd_Box.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>

#include <fstream>
#include <map>
#include <vector>

using namespace qzk;

// Writes bodies to one OpenCASCADE file in text or binary form, makes bodies from such a file, and
// reports the faults of a body. Writing puts even a single body in a compound, and reading turns
// each direct child of a compound into a body, so both sides depend on that layout and on the same
// format option. Body tags are resolved before the write starts, so a bad tag leaves the path
// untouched. The check tries a face-by-face test first, then the analyser, and judges faces with
// spurs again on spur-free copies before it maps statuses to fault states.
extern "C" QZ_error_t QZ_PART_transmit(int n_parts, const QZ_tag_t *parts, const char *path,
                                       const QZ_PART_transmit_o_t *options) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (n_parts < 1 || !parts || !path || !*path) return QZ_ERROR_bad_argument;
    int format = options ? options->format : QZ_transmit_format_text_c;
    if (format != QZ_transmit_format_text_c && format != QZ_transmit_format_binary_c) return QZ_ERROR_bad_argument;
    TopoDS_Compound c;
    BRep_Builder b;
    b.MakeCompound(c);
    for (int i = 0; i < n_parts; ++i) {
      const Slot *sl;
      if (QZ_error_t e = need(s, parts[i], QZ_CLASS_body, &sl)) return e;
      b.Add(c, data_of<BodyData>(sl)->shape);
    }
    bool ok = format == QZ_transmit_format_text_c ? BRepTools::Write(c, path) : BinTools::Write(c, path);
    return ok ? QZ_ERROR_no_errors : QZ_ERROR_file_failure;
  });
}

extern "C" QZ_error_t QZ_PART_receive(const char *path, const QZ_PART_transmit_o_t *options, int *n_parts,
                                      QZ_tag_t **parts) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!path || !n_parts) return QZ_ERROR_bad_argument;
    int format = options ? options->format : QZ_transmit_format_text_c;
    TopoDS_Shape shape;
    BRep_Builder b;
    bool ok = false;
    {
      // The probe reports a path that cannot be opened before either reader runs; its scope closes
      // the stream before the reader opens the same path.
      std::ifstream probe(path);
      if (!probe) return QZ_ERROR_file_failure;
    }
    try {
      ok = format == QZ_transmit_format_binary_c ? BinTools::Read(shape, path) : BRepTools::Read(shape, path, b);
    } catch (...) {
      ok = false;  // a damaged file is a file failure, not a kernel fault
    }
    if (!ok || shape.IsNull()) return QZ_ERROR_file_failure;
    std::vector<QZ_tag_t> bodies;
    if (shape.ShapeType() == TopAbs_COMPOUND) {
      // Only direct children are unpacked: a file holding three solids in its compound gives three
      // bodies, and a compound nested inside it becomes one body.
      for (TopoDS_Iterator it(shape); it.More(); it.Next()) bodies.push_back(make_body(s, it.Value()));
    } else {
      bodies.push_back(make_body(s, shape));
    }
    return out_array(bodies, n_parts, parts);
  });
}

namespace {

// The status decides first, and the shape type only where the status leaves it open.
// BRepCheck_NotClosed is a bad loop on a wire but a bad shell on anything else; a status the
// switch does not list gives bad vertex or bad edge on those types and the general state on the
// rest.
int fault_state(TopAbs_ShapeEnum type, BRepCheck_Status st) {
  switch (st) {
    case BRepCheck_SelfIntersectingWire:
    case BRepCheck_IntersectingWires:
      return QZ_check_state_self_int_c;
    case BRepCheck_BadOrientation:
    case BRepCheck_BadOrientationOfSubshape:
    case BRepCheck_UnorientableShape:
      return QZ_check_state_bad_orient_c;
    case BRepCheck_NoSurface:
    case BRepCheck_No3DCurve:
    case BRepCheck_Invalid3DCurve:
      return QZ_check_state_bad_geom_c;
    case BRepCheck_NotClosed:
      return type == TopAbs_WIRE ? QZ_check_state_bad_loop_c : QZ_check_state_bad_shell_c;
    case BRepCheck_NotConnected:
    case BRepCheck_EmptyShell:
    case BRepCheck_InvalidMultiConnexity:
      return QZ_check_state_bad_shell_c;
    case BRepCheck_EmptyWire:
    case BRepCheck_RedundantEdge:
    case BRepCheck_InvalidImbricationOfWires:
    case BRepCheck_RedundantWire:
      return QZ_check_state_bad_loop_c;
    default:
      break;
  }
  if (type == TopAbs_VERTEX) return QZ_check_state_bad_vertex_c;
  if (type == TopAbs_EDGE) return QZ_check_state_bad_edge_c;
  return QZ_check_state_other_c;
}

// An empty list means either no result or no error recorded; BRepCheck_NoError entries are dropped
// so that callers can test for empty and count sizes.
std::vector<BRepCheck_Status> own_states(const Handle(BRepCheck_Result) &res) {
  std::vector<BRepCheck_Status> out;
  if (!res.IsNull())
    for (const BRepCheck_Status st : res->Status())
      if (st != BRepCheck_NoError) out.push_back(st);
  return out;
}

// The analyser's verdicts on a face's own shape and on its wires, keyed by TShape; wires left
// out of the face have none.
struct FaceVerdict {
  const TopoDS_TShape *face = nullptr;
  std::map<const TopoDS_TShape *, std::vector<BRepCheck_Status>> own, in_face;
};

// The face's own verdict and its wires' come from its spur-free copy. Edges and vertices keep the
// body's verdict, so a bad spur edge is still caught. False when the face has no spurs.
bool verdict_without_spurs(const TopoDS_Face &face, const TopTools_IndexedDataMapOfShapeListOfShape &edge_faces,
                           std::map<const TopoDS_TShape *, FaceVerdict> &verdicts) {
  SpurFreeFace clean;
  // Leaving here before the map is touched matters: the caller takes an entry in verdicts as the
  // sign that the face was judged on a copy.
  if (!without_spurs(face, edge_faces, clean)) return false;
  const TopoDS_Face &copy = clean.face;
  BRepCheck_Analyzer ana(copy);
  // The analyser keys its verdicts by shapes as the face runs them, orientation included.
  std::map<const TopoDS_TShape *, TopoDS_Shape> as_run;
  for (Explorer x(copy, TopAbs_WIRE); x.More(); x.Next())
    as_run.emplace(x.Current().TShape().get(), x.Current());
  FaceVerdict &v = verdicts[face.TShape().get()];
  v.face = face.TShape().get();
  v.own[face.TShape().get()] = own_states(ana.Result(copy));
  // Results found on the copy's wires are filed under the original wires' TShapes, because the
  // caller walks the original body.
  for (const auto &[was, now] : clean.wires) {
    // Both entries are created before any continue below, so a wire missing from the copy still
    // has empty lists and the caller's at(key) does not throw.
    std::vector<BRepCheck_Status> &own = v.own[was.TShape().get()], &in_face = v.in_face[was.TShape().get()];
    own.clear();
    in_face.clear();
    if (now.IsNull() || !as_run.count(now.TShape().get())) continue;
    const Handle(BRepCheck_Result) &res = ana.Result(as_run[now.TShape().get()]);
    if (res.IsNull()) continue;
    own = own_states(res);
    for (res->InitContextIterator(); res->MoreShapeInContext(); res->NextShapeInContext())
      for (const BRepCheck_Status st : res->StatusOnShape())
        if (st != BRepCheck_NoError) in_face.push_back(st);
  }
  return true;
}

}  // namespace

// Faults are data, not an error code: a faulty body still returns through out_array, and error
// codes are kept for bad arguments and tags that do not resolve.
extern "C" QZ_error_t QZ_BODY_check(QZ_tag_t body, const QZ_BODY_check_o_t *options, int *n_faults,
                                    QZ_check_fault_t **faults) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!n_faults) return QZ_ERROR_bad_argument;
    TopoRef r;
    if (QZ_error_t e = resolve(s, body, QZ_CLASS_body, &r)) return e;
    std::vector<QZ_check_fault_t> found;
    // Callers' recovery from a faulty body is tested by arming a fault rather than breaking a body.
    if (QZ_error_t state = injected_failure("QZ_BODY_check:fault")) {
      found.push_back(QZ_check_fault_t{static_cast<int>(state), body, 0, QZ_VECTOR_t{{0, 0, 0}}});
      return out_array(found, n_faults, faults);
    }
    // Zero stands for no limit, which also covers missing options and a negative max_faults.
    const int max_faults = options && options->max_faults > 0 ? options->max_faults : 0;
    // A solid whose every face, shell and solid is shown sound without the analyser has no fault
    // to report: only a body that may have one is analysed whole.
    if (sound_face_by_face(r.bd->shape) == 1) return out_array(found, n_faults, faults);
    BRepCheck_Analyzer ana(r.bd->shape);
    if (!ana.IsValid()) {
      TopTools_IndexedMapOfShape subs;
      // Vertices come first and solids last, and the faults are listed in that order, so a
      // max_faults limit keeps those of the smaller shapes.
      for (TopAbs_ShapeEnum t : {TopAbs_VERTEX, TopAbs_EDGE, TopAbs_WIRE, TopAbs_FACE, TopAbs_SHELL, TopAbs_SOLID})
        map_shapes(r.bd->shape, t, subs);
      TopTools_IndexedDataMapOfShapeListOfShape edge_faces;
      map_shapes_and_ancestors(r.bd->shape, TopAbs_EDGE, TopAbs_FACE, edge_faces, true);
      std::map<const TopoDS_TShape *, FaceVerdict> spur_faces;
      // The pointers lead into spur_faces; std::map does not move its elements when more are
      // inserted, so they hold while later faces are added.
      std::map<const TopoDS_TShape *, const FaceVerdict *> wire_face;  // wires of faces with spurs
      // This needs a pass of its own: wires stand before faces in subs, so the report loop would
      // meet a wire before its face had been judged.
      for (int i = 1; i <= subs.Extent(); ++i)
        if (subs(i).ShapeType() == TopAbs_FACE &&
            verdict_without_spurs(TopoDS::Face(subs(i)), edge_faces, spur_faces)) {
          const FaceVerdict &v = spur_faces[subs(i).TShape().get()];
          for (const auto &[w, states] : v.in_face) wire_face[w] = &v;
        }
      int raw = 0;  // the analyser's own count, to tell a fault nobody placed from spurs excused
      for (int i = 1; i <= subs.Extent(); ++i) {
        const TopoDS_Shape &sub = subs(i);
        const Handle(BRepCheck_Result) &res = ana.Result(sub);
        if (res.IsNull()) continue;
        const TopoDS_TShape *key = sub.TShape().get();
        const FaceVerdict *from = nullptr;
        if (sub.ShapeType() == TopAbs_FACE && spur_faces.count(key)) from = &spur_faces[key];
        if (sub.ShapeType() == TopAbs_WIRE && wire_face.count(key)) from = wire_face[key];
        std::vector<BRepCheck_Status> states = own_states(res);
        // Counted before the copy's verdict replaces the list, so raw keeps the statuses that are
        // excused below.
        raw += static_cast<int>(states.size());
        if (from) states = from->own.at(key);
        // Besides its own statuses a shape has some that hold only within a parent, such as an
        // edge on one of its faces; these are collected per context.
        for (res->InitContextIterator(); res->MoreShapeInContext(); res->NextShapeInContext()) {
          // A wire's verdict in its own face is the copy's.
          const bool replaced =
              from && sub.ShapeType() == TopAbs_WIRE && res->ContextualShape().TShape().get() == from->face;
          for (const BRepCheck_Status st : res->StatusOnShape())
            if (st != BRepCheck_NoError) {
              ++raw;
              if (!replaced) states.push_back(st);
            }
        }
        if (from && sub.ShapeType() == TopAbs_WIRE)
          states.insert(states.end(), from->in_face.at(key).begin(), from->in_face.at(key).end());
        if (states.empty()) continue;
        // Faces, edges and vertices are reported under their own tags; wires, shells and solids
        // fall back to the body's tag.
        QZ_tag_t who = body;
        int k;
        if ((k = r.v->find_face(sub)) >= 0 && sub.ShapeType() == TopAbs_FACE) who = r.bd->faces[k];
        else if ((k = r.v->find_edge(sub)) >= 0 && sub.ShapeType() == TopAbs_EDGE) who = r.bd->edges[k];
        else if ((k = r.v->find_vertex(sub)) >= 0 && sub.ShapeType() == TopAbs_VERTEX) who = r.bd->vertices[k];
        Bnd_Box box;
        BRepBndLib::Add(sub, box);
        // The reported position is the middle of the bounding box: corners (0,0,0) and (2,4,0)
        // give (1,2,0). A void box gives the origin, as its corners cannot be asked for.
        gp_Pnt at = box.IsVoid() ? gp_Pnt() : gp_Pnt((box.CornerMin().XYZ() + box.CornerMax().XYZ()) / 2);
        for (BRepCheck_Status st : states) {
          // This ends only the inner loop; the outer one runs on, so raw still covers all
          // sub-shapes.
          if (max_faults && static_cast<int>(found.size()) >= max_faults) break;
          found.push_back(QZ_check_fault_t{fault_state(sub.ShapeType(), st), who, 0, vec(at.XYZ())});
        }
      }
      // The analyser rejected the body but no status was found on any sub-shape, so one general
      // fault keeps the caller from reading an empty list as a pass. With a single status that the
      // spur-free copy excuses, raw is 1 and the list stays empty.
      if (raw == 0)
        found.push_back(QZ_check_fault_t{QZ_check_state_other_c, body, 0, QZ_VECTOR_t{{0, 0, 0}}});
    }
    return out_array(found, n_faults, faults);
  });
}
