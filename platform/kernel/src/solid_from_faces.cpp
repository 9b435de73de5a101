// Solid bodies made from copies of faces, their open loops closed by spanning faces; and faces
// taken out of a body into such solids.
#include "boolean_support.h"
#include "explore.h"
#include "fill_support.h"
#include "local_ops.h"

#include <qz/qz_repair.h>

#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepLib.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>

using namespace qzk;

namespace qzk {

// An edge used by exactly one face is on the boundary of the set. The map lists the faces of each
// edge, and the single-user edges are kept after two kinds that bound nothing are dropped. The
// side face of a full cylinder yields its two circles and not its seam.
std::vector<TopoDS_Edge> open_edges(const TopoDS_Shape &faces) {
  TopTools_IndexedDataMapOfShapeListOfShape users;
  map_shapes_and_ancestors(faces, TopAbs_EDGE, TopAbs_FACE, users, true);
  std::vector<TopoDS_Edge> out;
  for (int i = 1; i <= users.Extent(); ++i) {
    const TopoDS_Edge &e = TopoDS::Edge(users.FindKey(i));
    // A degenerated edge, such as the pole of a sphere, has no length in space and so leaves no
    // gap to close.
    if (users(i).Extent() != 1 || BRep_Tool::Degenerated(e)) continue;
    // A seam has one face in the map but that face lies on both sides of it, so it is not open.
    if (BRep_Tool::IsClosed(e, TopoDS::Face(users(i).First()))) continue;
    out.push_back(e);
  }
  return out;
}

// Chains the open edges into loops, spans each loop with a cap, and builds one shell from the
// piece's faces and the caps. *solid is written only on success, while caps, which may be null,
// can already hold some faces when a later step fails.
QZ_error_t close_into_solid(const TopoDS_Shape &piece, int heal, TopoDS_Shape *solid, std::vector<TopoDS_Face> *caps) {
  std::vector<std::vector<int>> members;
  std::vector<int> open;
  const std::vector<TopoDS_Wire> loops = closed_wires(open_edges(piece), &members, &open);
  // Open edges that chain into no closed loop cannot be capped. With QZ_FACE_heal_no_c a piece
  // passes only if it has no loops at all.
  if (!open.empty() || (!loops.empty() && heal == QZ_FACE_heal_no_c)) return QZ_ERROR_modelling_failure;
  BRep_Builder bb;
  TopoDS_Shell shell;
  bb.MakeShell(shell);
  for (Explorer f(piece, TopAbs_FACE); f.More(); f.Next()) bb.Add(shell, f.Current());
  for (const TopoDS_Wire &w : loops) {
    const TopoDS_Face cap = cap_wire(piece, w, heal != QZ_FACE_heal_cap_c);
    if (cap.IsNull()) return QZ_ERROR_modelling_failure;
    bb.Add(shell, cap);
    if (caps) caps->push_back(cap);
  }
  // The builder does not work out the closed flag, so it is set here from the shell's edges. A cap
  // that does not share its edges with the piece leaves the shell open and is refused.
  shell.Closed(BRep_Tool::IsClosed(shell));
  if (!shell.Closed()) return QZ_ERROR_modelling_failure;
  BRepBuilderAPI_MakeSolid ms(shell);
  if (!ms.IsDone()) return QZ_ERROR_modelling_failure;
  TopoDS_Solid s = ms.Solid();
  // Faces taken from a pocket point into the pocket, so their solid would be everything outside
  // it. This turns the shell where needed so that the material is the finite inside.
  BRepLib::OrientClosedSolid(s);
  *solid = s;
  return QZ_ERROR_no_errors;
}

}  // namespace qzk

namespace {

// Both entry points come through here. The chosen faces are copied, each piece is closed into a
// solid, and all of them are bound as bodies in one rebind, so a piece that fails to close ends
// the call before any body is made.
QZ_error_t make_solids(Session &s, int n_faces, const QZ_tag_t *faces, int heal, bool local_check,
                       std::vector<QZ_tag_t> *bodies, std::vector<int> *checks) {
  if (heal < QZ_FACE_heal_yes_c || heal > QZ_FACE_heal_loops_c) return QZ_ERROR_bad_argument;
  TopoRef r;
  std::vector<int> idx;
  if (QZ_error_t e = topols_of_one_body(s, n_faces, faces, QZ_CLASS_face, &r, &idx)) return e;
  BRep_Builder bb;
  TopoDS_Compound chosen;
  bb.MakeCompound(chosen);
  // A face passed twice goes into the compound once: indices 5, 5, 7 add faces 5 and 7.
  std::vector<bool> taken(r.v->face_shapes.size(), false);
  for (int i : idx)
    if (!taken[i]) {
      taken[i] = true;
      bb.Add(chosen, r.v->face_shapes[i]);
    }
  RebindRequest req;
  const TopoDS_Shape copy = copy_shape(chosen, &req.history);
  for (const TopoDS_Shape &piece : pieces_of(copy)) {
    TopoDS_Shape solid;
    if (QZ_error_t e = close_into_solid(piece, heal, &solid, nullptr)) return e;
    req.results.push_back(solid);
    // A failed check is only reported; the solid still becomes a body. One entry is added per
    // solid, in the order of req.results.
    checks->push_back(!local_check                        ? QZ_local_check_no_c
                      : shape_is_valid(solid, false) ? QZ_local_check_ok_c
                                                     : QZ_local_check_failed_c);
  }
  req.sources = {r.body};
  req.mode = RebindMode::copy;
  // The new bodies go to the partition of the source body, which need not be the current one.
  req.partition = s.find(r.body)->partition;
  RebindOutcome out;
  if (QZ_error_t e = rebind(s, req, &out)) return e;
  *bodies = out.bodies;
  return QZ_ERROR_no_errors;
}

}  // namespace

extern "C" QZ_error_t QZ_FACE_make_solid_bodies(int n_faces, const QZ_tag_t *faces, int heal, QZ_logical_t local_check,
                                                int *n_bodies, QZ_tag_t **bodies, int **check_results) {
  // Cleared before the change starts, so the array pointers are null on every failure.
  if (bodies) *bodies = nullptr;
  if (check_results) *check_results = nullptr;
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!n_bodies) return QZ_ERROR_bad_argument;
    *n_bodies = 0;
    std::vector<QZ_tag_t> made;
    std::vector<int> checks;
    if (QZ_error_t e = make_solids(s, n_faces, faces, heal, local_check, &made, &checks)) return e;
    out_array(made, n_bodies, bodies);
    int n = 0;
    return check_results ? out_array(checks, &n, check_results) : QZ_ERROR_no_errors;
  });
}

// The solids are made from copies before QZ_FACE_delete takes the faces out of the body; in the
// other order there would be nothing left to copy. heal_faces governs the new solids and heal_rest
// what remains.
extern "C" QZ_error_t QZ_FACE_remove_to_solid_bodies(int n_faces, const QZ_tag_t *faces, int heal_faces, int heal_rest,
                                                     QZ_logical_t local_check, int *n_face_bodies,
                                                     QZ_tag_t **face_bodies, int *n_rest_bodies,
                                                     QZ_tag_t **rest_bodies) {
  if (n_face_bodies) *n_face_bodies = 0;
  if (face_bodies) *face_bodies = nullptr;
  if (n_rest_bodies) *n_rest_bodies = 0;
  if (rest_bodies) *rest_bodies = nullptr;
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    std::vector<QZ_tag_t> made;
    std::vector<int> checks;
    if (QZ_error_t e = make_solids(s, n_faces, faces, heal_faces, local_check, &made, &checks)) return e;
    int n_rest = 0;
    QZ_tag_t *rest = nullptr;
    if (QZ_error_t e = QZ_FACE_delete(n_faces, faces, heal_rest, QZ_LOGICAL_true, local_check, &n_rest, &rest))
      return e;
    // The array from QZ_FACE_delete passes to the caller only when both the count and the array
    // are asked for; otherwise it is freed here.
    if (n_rest_bodies) {
      *n_rest_bodies = n_rest;
      if (rest_bodies) *rest_bodies = rest;
      else QZ_MEMORY_free(rest);
    } else {
      QZ_MEMORY_free(rest);
    }
    if (n_face_bodies) out_array(made, n_face_bodies, face_bodies);
    return QZ_ERROR_no_errors;
  });
}
