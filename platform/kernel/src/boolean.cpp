// Body booleans: unite, subtract and intersect over OpenCASCADE's Boolean operations, fenced
// sheet cuts over its splitter, the merge of imprinted faces, and the result records.
#include "explore.h"
#include "input_checks.h"
#include "boolean.h"
#include "boolean_cells.h"

#include "boolean_faceglue.h"
#include "boolean_glue.h"
#include "boolean_holdout.h"
#include "boolean_prism_cut.h"
#include "boolean_support.h"
#include "boolean_exact.h"
#include "imprint_support.h"
#include "local_ops.h"
#include "topo_view.h"

#include <qz/qz_ext.h>

#include <BOPAlgo_Alerts.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <BRepAlgoAPI_BooleanOperation.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <NCollection_IncAllocator.hxx>
#include <Precision.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <functional>
#include <array>
#include <cmath>
#include <tuple>

using namespace qzk;

namespace qzk {
namespace {

// The gap a boolean closes unless told otherwise.
constexpr double kDefaultTolerance = 1e-5;

bool is_sheet_shape(int body_type) { return body_type == QZ_BODY_type_sheet_c; }

bool has_solid(const TopoDS_Shape &s) {
  Explorer ex(s, TopAbs_SOLID);
  return ex.More();
}

// A boolean whose filler and builder take their working memory from one block store of its
// own, dropped with it, in place of one heap block each from the common allocator. The result
// and the history are built with the common allocator, so nothing outlives the store.
class StoredBoolean : public BRepAlgoAPI_BooleanOperation {
 public:
  explicit StoredBoolean(const Handle(NCollection_BaseAllocator) &store) { myAllocator = store; }
};

// Runs one OpenCASCADE boolean; false when it fails. unused_edges: the modeller built section
// edges that no face of the result took up (a cut narrower than the precisions it met can be
// lost that way, the result left as if the tool missed).
bool run_bop(int function, const TopoDS_Shape &target, const std::vector<TopoDS_Shape> &tools, double fuzzy, bool glue,
             bool check_inverted, TopoDS_Shape *result, Handle(BRepTools_History) *history, bool *unused_edges) {
  const BOPAlgo_Operation operation = function == QZ_boolean_unite_c      ? BOPAlgo_FUSE
                                      : function == QZ_boolean_subtract_c ? BOPAlgo_CUT
                                                                          : BOPAlgo_COMMON;
  Handle(NCollection_IncAllocator) store;
  if (!general_paths_only()) store = new NCollection_IncAllocator();
  StoredBoolean op(store.IsNull() ? NCollection_BaseAllocator::CommonBaseAllocator()
                                  : Handle(NCollection_BaseAllocator)(store));
  op.SetOperation(operation);
  if (!store.IsNull() && op.RunParallel()) store->SetThreadSafe();
  TopTools_ListOfShape args, tls;
  args.Append(target);
  for (const TopoDS_Shape &t : tools) tls.Append(t);
  op.SetArguments(args);
  op.SetTools(tls);
  if (fuzzy > Precision::Confusion()) op.SetFuzzyValue(fuzzy);
  if (glue) op.SetGlue(BOPAlgo_GlueShift);
  op.SetCheckInverted(check_inverted);
  op.Build();
  if (!op.IsDone() || op.HasErrors()) return false;
  *result = op.Shape();
  *history = op.History();
  *unused_edges = op.HasWarning(STANDARD_TYPE(BOPAlgo_AlertFaceBuilderUnusedEdges));
  return true;
}

bool untouched(const Handle(BRepTools_History) &h, const TopoDS_Shape &s) {
  for (Explorer ex(s, TopAbs_FACE); ex.More(); ex.Next())
    if (!h.IsNull() && (h->IsRemoved(ex.Current()) || !h->Modified(ex.Current()).IsEmpty()))
      return false;
  return true;
}

bool all_removed(const Handle(BRepTools_History) &h, const std::vector<TopoDS_Shape> &tools, const TopoDS_Shape &result) {
  for (const TopoDS_Shape &t : tools)
    for (Explorer ex(t, TopAbs_FACE); ex.More(); ex.Next()) {
      if (h.IsNull() || !h->IsRemoved(ex.Current())) {
        for (Explorer r(result, TopAbs_FACE); r.More(); r.Next())
          if (r.Current().IsSame(ex.Current())) return false;
        if (!h.IsNull() && !h->Modified(ex.Current()).IsEmpty()) return false;
      }
    }
  return true;
}

// Options of one boolean as the core run reads them.
struct BooleanRun {
  TopoDS_Shape target;
  int function = QZ_boolean_unite_c;
  int fence = QZ_boolean_fence_none_c;
  bool check = true, merge = false, glue = false, sheet_cut = false;
  bool matched = false;      // the caller matched faces to glue: the reach is the caller's
  bool glued_only = false;   // the caller takes the glued union of solids or none
  bool touch_glue = false;   // a union of solids that only touch, glued and then checked to add up
  double glue_room = 0;      // the volume the caller's glue may add closing gaps between faces it matched
  bool only_touch = false;   // a union of solids that only touch, whether or not the caller glues it
  bool whole_merge = false;  // the merge over the whole result, not only where it could change it
  bool solids = false;       // target and tools are solids: the result's volume is checked against the target's
  bool direct_split = false;  // a sheet cut made directly or refused, never through the modeller
  double fuzzy = 0;
  double hold_gap = 0;              // the room left round the tools (hold_out_gap)
  double touch_tol = 0;             // how near arguments that only touch are taken to meet
  std::vector<TouchPlane> touches;  // the planes they meet in
  std::vector<TopoDS_Shape> tools;
  const std::vector<TopoDS_Shape> *subs = nullptr;  // every sub-shape of the target and tools
  std::vector<TopoDS_Shape> keep_edges;             // edges the merge must keep
};

struct BooleanRunResult {
  TopoDS_Shape result;
  Handle(BRepTools_History) history;  // keyed by the target's and tools' sub-shapes
  bool failed = false;                // the modeller or the check refused it
  bool grown = false;                 // refused for moving the target's volume the wrong way
  bool lost = false;                  // refused for a subtraction whose cut the modeller dropped
  bool no_clash = false;
  bool not_summed = false;            // refused for a glued union whose volume is not the arguments' sum
};

// The face's plane, placed, as the surface adaptor gives it; false for a face on any other surface.
// A plane or cylinder as stored is read directly: building an adaptor for every face of a part
// with many holes costs more than the rest of the search.
bool plane_of_face(const TopoDS_Face &f, gp_Pln *pln) {
  TopLoc_Location at;
  const Handle(Geom_Surface) &surface = BRep_Tool::Surface(f, at);
  // Told by type: a cast for each face of such a part costs more than the rest.
  if (!surface.IsNull() && surface->IsKind(STANDARD_TYPE(Geom_Plane))) {
    const gp_Pln own = static_cast<const Geom_Plane &>(*surface).Pln();
    *pln = at.IsIdentity() ? own : own.Transformed(at.Transformation());
    return true;
  }
  if (!surface.IsNull() && surface->IsKind(STANDARD_TYPE(Geom_CylindricalSurface))) return false;
  const BRepAdaptor_Surface s(f, Standard_False);
  if (s.GetType() != GeomAbs_Plane) return false;
  *pln = s.Plane();
  return true;
}

// The default reach narrowed below the gap of planar faces of two arguments that are parallel
// and further apart than the library's coincidence but within the reach (the return of a flat
// hem, 4e-6 above its part): the reach would close the gap and fold the hem away. Faces closer
// than the coincidence are still taken as one. Faces facing each other across a gap of up to four
// reaches (a rip's 2e-5 slot beside the walls it parts) narrow it to a quarter of what the gap
// leaves past their vertices' own room: with more, the modeller joins the slot's sides to the
// faces beside them and leaves the edges between halfway across.
// Only pairs of faces whose planes lie within those gaps of each other can narrow it: the faces
// are sorted by the cell of their normal and their offset along it, and each face looks only at
// the few within reach of its own plane, so that a cut of many tools (their caps all coincident
// or far apart) does not compare every pair. With the general paths on every pair is compared.
double reach_within_gaps(double fuzzy, const std::vector<TopoDS_Shape> &inputs, bool slots) {
  constexpr double kCoincident = 1e-6;
  constexpr double kSlotReaches = 4;
  struct PlanarFace {
    TopoDS_Face face;
    gp_Pln pln;
    size_t input;
  };
  std::vector<PlanarFace> planes;  // in the order of the inputs
  for (size_t k = 0; k < inputs.size(); ++k)
    for (Explorer x(inputs[k], TopAbs_FACE); x.More(); x.Next()) {
      gp_Pln pln;
      if (plane_of_face(TopoDS::Face(x.Current()), &pln)) planes.push_back({TopoDS::Face(x.Current()), pln, k});
    }
  auto box_of = [](const TopoDS_Face &f) {
    Bnd_Box b;
    BRepBndLib::Add(f, b, false);
    return b;
  };
  double reach = fuzzy;
  // fa of an earlier input than fb's, as the gap and the slot's box are measured from fa.
  auto narrow = [&](const PlanarFace &fa, const PlanarFace &fb) {
    if (!fa.pln.Axis().IsParallel(fb.pln.Axis(), Precision::Angular())) return;
    const double gap = fa.pln.Distance(fb.pln.Location());
    if (gap > kCoincident && gap < fuzzy) {
      reach = std::min(reach, gap / 2);
    } else if (slots && gap >= fuzzy && gap < kSlotReaches * fuzzy) {
      Bnd_Box ba = box_of(fa.face), bb = box_of(fb.face);
      ba.Enlarge(kSlotReaches * fuzzy);
      if (ba.IsOut(bb)) return;
      const double room = gap - BRep_Tool::MaxTolerance(fa.face, TopAbs_VERTEX) -
                          BRep_Tool::MaxTolerance(fb.face, TopAbs_VERTEX);
      reach = std::min(reach, room / kSlotReaches);
    }
  };
  const double least = slots ? std::min(kCoincident, fuzzy) : kCoincident;  // the gaps that narrow it
  const double most = slots ? kSlotReaches * fuzzy : fuzzy;
  if (general_paths_only()) {
    for (size_t a = 0; a < planes.size(); ++a)
      for (size_t b = a + 1; b < planes.size(); ++b)
        if (planes[a].input != planes[b].input) narrow(planes[a], planes[b]);
  } else if (most > least) {
    // Parallel normals (within the angular precision) differ by less than kNear in each
    // component, so they lie in one cell or in neighbouring ones; their planes' offsets differ
    // from the gap by at most that tilt over the planes' distance from the origin. The cells are
    // centred on whole multiples of kCell, so that normals along the axes look in one cell only.
    constexpr double kCell = 1e-9;
    const double kNear = 10 * Precision::Angular();
    struct Entry {
      std::array<long long, 3> cell;
      double offset;
      size_t face;
      bool operator<(const Entry &o) const { return std::tie(cell, offset) < std::tie(o.cell, o.offset); }
    };
    auto cell_of = [](double c) { return static_cast<long long>(std::floor(c / kCell + 0.5)); };
    std::vector<Entry> sorted;
    sorted.reserve(planes.size());
    double far = 0;
    for (size_t i = 0; i < planes.size(); ++i) {
      const gp_Dir &n = planes[i].pln.Axis().Direction();
      const gp_XYZ &p = planes[i].pln.Location().XYZ();
      far = std::max(far, p.Modulus());
      sorted.push_back({{cell_of(n.X()), cell_of(n.Y()), cell_of(n.Z())}, n.XYZ().Dot(p), i});
    }
    std::sort(sorted.begin(), sorted.end());
    const double slack = kNear * (1 + far);
    // Offsets within [lo, hi] of the cell's normal, from faces of later inputs than fa's.
    auto look = [&](const PlanarFace &fa, const std::array<long long, 3> &cell, double lo, double hi) {
      auto at = std::lower_bound(sorted.begin(), sorted.end(), Entry{cell, lo, 0});
      for (; at != sorted.end() && at->cell == cell && at->offset <= hi; ++at)
        if (planes[at->face].input > fa.input) narrow(fa, planes[at->face]);
    };
    for (const PlanarFace &fa : planes)
      for (const double sense : {1.0, -1.0}) {
        const gp_XYZ n = fa.pln.Axis().Direction().XYZ() * sense;
        const double offset = n.Dot(fa.pln.Location().XYZ());
        std::array<long long, 3> low, high;
        for (int c = 0; c < 3; ++c) {
          low[c] = cell_of(n.Coord(c + 1) - kNear);
          high[c] = cell_of(n.Coord(c + 1) + kNear);
        }
        std::array<long long, 3> cell;
        for (cell[0] = low[0]; cell[0] <= high[0]; ++cell[0])
          for (cell[1] = low[1]; cell[1] <= high[1]; ++cell[1])
            for (cell[2] = low[2]; cell[2] <= high[2]; ++cell[2]) {
              if (least - slack <= 0) {
                look(fa, cell, offset - most - slack, offset + most + slack);
              } else {
                look(fa, cell, offset - most - slack, offset - least + slack);
                look(fa, cell, offset + least - slack, offset + most + slack);
              }
            }
      }
  }
  return std::max(reach, std::min(fuzzy, kCoincident));
}

// The room left round the tools: the fuzzy reach and a margin for the boxes' own looseness.
double hold_out_gap(double fuzzy, const std::vector<TopoDS_Shape> &tools) {
  Bnd_Box b;
  for (const TopoDS_Shape &t : tools) BRepBndLib::Add(t, b, false);
  const double size = b.IsVoid() ? 0 : std::sqrt(b.SquareExtent());
  return 10 * std::max(fuzzy, Precision::Confusion()) + 1e-6 * size;
}

// The merge of the result and, with the check asked for, the analyser's verdict on it: a result
// it rejects is refused (false) and nothing changes.
// as_before: faces of the result that are faces of the target again (see split_by_sheets); the
// merge may replace them, and then its faces are judged.
bool merge_and_check(const BooleanRun &r, TopoDS_Shape result, Handle(BRepTools_History) history,
                     BooleanRunResult *out, const std::vector<TopoDS_Shape> *as_before = nullptr) {
  if (r.merge && !result.IsNull()) result = merge_redundant(result, r.keep_edges, *r.subs, &history, r.whole_merge);
  if (r.check && !result.IsNull()) {
    std::vector<TopoDS_Shape> whole_inputs{r.target};
    whole_inputs.insert(whole_inputs.end(), r.tools.begin(), r.tools.end());
    // Test support: "QZ_BODY_boolean_2:as_before_judged" judges those faces too.
    const bool by_sameness = as_before && !as_before->empty() && !injected_failure("QZ_BODY_boolean_2:as_before_judged");
    if (!changes_are_valid(result, whole_inputs, nullptr, nullptr, by_sameness ? as_before : nullptr)) return false;
  }
  out->result = result;
  out->history = history;
  if (r.check && !out->result.IsNull()) note_outward_solids(out->result);
  return true;
}

// The boolean on the target with its far features held out (or none held), the merge and the
// check on that, then the features put back. Changes nothing in the session.
QZ_error_t run_boolean(const BooleanRun &r, const HeldFeatures &held, BooleanRunResult *out) {
  *out = BooleanRunResult{};
  const TopoDS_Shape &target = held.reduced();
  std::vector<TopoDS_Shape> inputs{target};
  inputs.insert(inputs.end(), r.tools.begin(), r.tools.end());
  const bool check_inverted = some_solid_inside_out(inputs);
  TopoDS_Shape result;
  Handle(BRepTools_History) history;
  bool unused_edges = false;
  std::vector<TopoDS_Shape> as_before;
  if (r.sheet_cut) {
    std::vector<SidedPiece> pieces;
    const QZ_error_t e =
        split_by_sheets(target, r.tools, r.fuzzy, &pieces, &history, check_inverted, r.direct_split, &as_before);
    if (e == QZ_ERROR_modelling_failure) {
      out->failed = true;
      return QZ_ERROR_no_errors;
    }
    if (e) return e;
    const bool fenced = r.fence == QZ_boolean_fence_front_c || r.fence == QZ_boolean_fence_back_c;
    const int want = r.fence == QZ_boolean_fence_front_c ? 1 : -1;
    std::vector<TopoDS_Shape> kept;
    for (const SidedPiece &p : pieces)
      if (!fenced || p.side == want) kept.push_back(p.shape);
    result = assemble(kept);
  } else {
    // An inside-out solid holds all space but its own: it is no solid that only touches.
    const bool glue = r.glue || r.touch_glue;
    if ((r.touch_glue && check_inverted) ||
        (!run_bop(r.function, target, r.tools, r.fuzzy, glue, check_inverted, &result, &history, &unused_edges) &&
         !(r.fuzzy > 0 && !r.touch_glue &&
           run_bop(r.function, target, r.tools, 0, glue, check_inverted, &result, &history, &unused_edges)))) {
      out->failed = true;
      return QZ_ERROR_no_errors;
    }
    // The glue intersects no faces but those it joins: the union of solids is trusted only as far
    // as its volume is theirs added up, the gaps the glue closed allowed for.
    if (glue && r.solids && r.function == QZ_boolean_unite_c &&
        !volumes_add_up(inputs, result, r.touch_glue ? 0 : r.glue_room)) {
      out->failed = out->not_summed = true;
      return QZ_ERROR_no_errors;
    }
  }
  out->no_clash = r.function == QZ_boolean_subtract_c && !r.sheet_cut && untouched(history, target) &&
                  all_removed(history, r.tools, result);
  if (out->no_clash) {
    // The target stays as it was (same shape, every tag kept); the tools are consumed.
    out->result = r.target;
    return QZ_ERROR_no_errors;
  }
  // The target changed, yet nothing of the tools bounds the result, and the modeller left
  // section edges unused: the cut fell through the precisions it met.
  const bool cut_lost = unused_edges && r.solids && r.function == QZ_boolean_subtract_c && !r.sheet_cut &&
                        all_removed(history, r.tools, result);
  // A direct split's history is keyed by the inputs' own sub-shapes and records only what it
  // changed: with nothing held out, the chain onto the empty hold-out would copy it as it is.
  if (!r.direct_split || held.holds_any()) history = chain_histories(*r.subs, held.history(), history);
  // The features go back before the merge and the check, so that both see the body the whole
  // run would: a merge of the reduced solid would leave the features' own split faces apart.
  Handle(BRepTools_History) put_back;
  TopoDS_Shape restored;
  if (!held.restore(result, history, &restored, &put_back)) {
    out->failed = true;
    return QZ_ERROR_no_errors;
  }
  // With nothing held the putting back changed nothing, and the chain onto it would only copy
  // the history over every sub-shape of the inputs once more.
  if (held.holds_any() || general_paths_only()) history = chain_histories(*r.subs, history, put_back);
  out->failed = !merge_and_check(r, restored, history, out, &as_before);
  if (!out->failed && r.solids && !check_inverted &&
      !volume_moves_soundly(r.function, r.target, out->result, tools_room(r.tools, r.fuzzy)))
    out->failed = out->grown = true;
  if (!out->failed && cut_lost) out->failed = out->lost = true;
  return QZ_ERROR_no_errors;
}

// Solids that meet only on faces coinciding exactly are united directly, as the glued run would
// unite them; the volume adds up by construction, the analyser's check stays. False when they do
// not meet so, or the check refuses the result: the glued run decides then.
bool unite_directly(const BooleanRun &r, BooleanRunResult *out) {
  std::vector<TopoDS_Shape> inputs{r.target};
  inputs.insert(inputs.end(), r.tools.begin(), r.tools.end());
  TopoDS_Shape result;
  Handle(BRepTools_History) history;
  // An inside-out solid holds all space but its own: it is no solid that only touches.
  if (some_solid_inside_out(inputs) || !unite_on_coincident_faces(inputs, r.touches, r.touch_tol, &result, &history))
    return false;
  return merge_and_check(r, result, history, out);
}

// Tools that are straight prisms through a slab of the target are cut directly (the general
// subtraction's result and history, built without its classification) and checked as the
// general run is. False when they are not, or the check refuses the result.
bool cut_directly(const BooleanRun &r, const TopoView &view, BooleanRunResult *out) {
  if (r.function != QZ_boolean_subtract_c || r.sheet_cut || r.glue || r.merge || general_paths_only()) return false;
  *out = BooleanRunResult{};
  // The faces the cut grew are judged by their outer and new loops alone (test support: armed,
  // "QZ_BODY_boolean_2:grown_faces_whole" judges them whole, as the general run's check does).
  std::vector<GrownFace> grown;
  const bool by_grown = r.check && !injected_failure("QZ_BODY_boolean_2:grown_faces_whole");
  if (!cut_prisms_through_slab(r.target, view, r.tools, r.hold_gap, &out->result, &out->history,
                               by_grown ? &grown : nullptr))
    return false;
  if (r.check) {
    std::vector<TopoDS_Shape> inputs{r.target};
    inputs.insert(inputs.end(), r.tools.begin(), r.tools.end());
    if (!changes_are_valid(out->result, inputs, nullptr, by_grown ? &grown : nullptr)) return false;
    note_outward_solids(out->result);
  }
  return true;
}

// The exact boolean on copies of the target and tools whose edges and vertices claim no more
// room than their geometry needs: a precision widened by earlier booleans lets the modeller take
// a tool's edge lying just outside the target for the target's own and build a face past it.
QZ_error_t run_tightened(const BooleanRun &run, BooleanRunResult *done_run) {
  std::vector<TopoDS_Shape> originals{run.target};
  originals.insert(originals.end(), run.tools.begin(), run.tools.end());
  Handle(BRepTools_History) copied;
  const std::vector<TopoDS_Shape> copies = tightened_copies(originals, &copied);
  if (copies.empty()) return QZ_ERROR_no_errors;
  BooleanRun tight = run;
  tight.target = copies[0];
  tight.tools.assign(copies.begin() + 1, copies.end());
  const std::vector<TopoDS_Shape> subs = sub_shapes(copies);
  tight.subs = &subs;
  tight.keep_edges.clear();
  for (const TopoDS_Shape &e : run.keep_edges)
    for_each_image(copied, e, [&](const TopoDS_Shape &x) { tight.keep_edges.push_back(x); });
  BooleanRunResult out;
  if (QZ_error_t e = run_boolean(tight, HeldFeatures(tight.target), &out)) return e;
  if (out.failed) return QZ_ERROR_no_errors;
  if (out.no_clash) out.result = run.target;
  else out.history = chain_histories(*run.subs, copied, out.history);
  *done_run = out;
  return QZ_ERROR_no_errors;
}

// The boolean through OpenCASCADE: with far features held out first; whatever does not come
// out clean that way is run again on the whole body, so holding out never changes an answer.
QZ_error_t run_held_out(BooleanRun &run, const BodyData &tb, BooleanRunResult *done_run) {
  const bool hold_out = !injected_failure("QZ_BODY_boolean_2:whole_body");
  // A split made directly keeps every face the sheets do not reach: holding the far features out
  // first would only add their finding and their putting back. Whatever it refuses goes the
  // held-out way below.
  if (hold_out && run.sheet_cut && !general_paths_only()) {
    BooleanRun direct = run;
    direct.direct_split = true;
    if (run_boolean(direct, HeldFeatures(tb.shape), done_run) == QZ_ERROR_no_errors && !done_run->failed)
      return QZ_ERROR_no_errors;
  }
  const HeldFeatures held = hold_out ? HeldFeatures(tb.shape, run.tools, run.hold_gap, *tb.view)
                                     : HeldFeatures(tb.shape);
  QZ_error_t err = QZ_ERROR_no_errors;
  bool whole = !held.holds_any();
  if (!whole) {
    err = run_boolean(run, held, done_run);
    whole = err || done_run->failed;
  }
  if (whole && injected_failure("QZ_BODY_boolean_2:whole_run")) {  // test support: shows what was held out
    *done_run = BooleanRunResult{};
    done_run->failed = true;
    return QZ_ERROR_no_errors;
  }
  if (whole) err = run_boolean(run, HeldFeatures(tb.shape), done_run);
  if (!err && done_run->failed && run.fuzzy > Precision::Confusion() && run.fuzzy <= kDefaultTolerance &&
      !run.matched && !run.touch_glue) {
    // The default reach, wider than a small feature (the 2e-6 arc of a sharp bend, say), can
    // fold it into its neighbours and spoil the result: the exact run decides then. A reach
    // the caller chose is kept to.
    run.fuzzy = 0;
    err = run_boolean(run, HeldFeatures(tb.shape), done_run);
  }
  // Test support: arming "QZ_BODY_boolean_2:tightened" shows the refusal the tight run averts.
  if (!err && (done_run->grown || done_run->lost) && !injected_failure("QZ_BODY_boolean_2:tightened"))
    err = run_tightened(run, done_run);
  return err;
}

// A union of solids that only touch is built directly where they meet on coinciding faces alone
// (whether or not the caller matched faces to glue: the direct build is the glued run's result),
// else glued; what the glued run refuses, or builds with a volume other than the arguments' own,
// goes the general way, so neither changes an answer. measure_room gives the room the caller's
// glue may take, asked only by a glued run: a union built directly needs none.
QZ_error_t run_general(BooleanRun &run, const BodyData &tb, BooleanRunResult *done_run,
                       const std::function<double()> &measure_room) {
  if (injected_failure("QZ_BODY_boolean_2:modeller")) {
    *done_run = BooleanRunResult{};
    done_run->failed = true;
    return QZ_ERROR_no_errors;
  }
  if (run.only_touch) {
    *done_run = BooleanRunResult{};
    if (unite_directly(run, done_run)) return QZ_ERROR_no_errors;
  }
  if (run.glue && run.solids) run.glue_room = measure_room();
  if (run.touch_glue) {
    if (!injected_failure("QZ_BODY_boolean_2:glue")) {  // test support: shows which unions were glued
      const QZ_error_t err = run_held_out(run, tb, done_run);
      if (!err && !done_run->failed) return err;
    }
    run.touch_glue = false;
  }
  if (injected_failure("QZ_BODY_boolean_2:general")) {  // test support: shows which way a run went
    *done_run = BooleanRunResult{};
    done_run->failed = true;
    return QZ_ERROR_no_errors;
  }
  if (run.glue && run.solids && run.function == QZ_boolean_unite_c) {
    const QZ_error_t err = run_held_out(run, tb, done_run);
    // test support: shows which glued unions the sum refused
    if (err || !done_run->not_summed || run.glued_only || injected_failure("QZ_BODY_boolean_2:unglued")) return err;
    run.glue = false;  // the union the caller asked for, built without the glue's shortcut
  }
  return run_held_out(run, tb, done_run);
}

// The volume a caller's glue may add or take closing the gaps between the faces it matched: the
// reach it closes them within over the larger face of each pair.
double glue_room(const Session &s, const QZ_boolean_matched_region_t &m, double reach) {
  double area = 0;
  for (int i = 0; i < m.n_match_regions; ++i) {
    double larger = 0;
    for (QZ_tag_t t : m.match_regions[i].regions) {
      TopoRef ref;
      if (resolve(s, t, QZ_CLASS_face, &ref) != QZ_ERROR_no_errors) continue;
      GProp_GProps g;
      BRepGProp::SurfaceProperties(ref.v->face_shapes[ref.index], g);
      larger = std::max(larger, std::abs(g.Mass()));
    }
    area += larger;
  }
  return reach * area;
}

}  // namespace

QZ_BODY_boolean_o_t default_boolean_options() {
  QZ_BODY_boolean_o_t o{};
  o.o_t_version = 14;
  o.function = QZ_boolean_unite_c;
  o.fence = QZ_boolean_fence_none_c;
  o.check_fa = QZ_boolean_check_fa_yes_c;
  o.default_tol = kDefaultTolerance;
  o.imprint_complete_targ = o.imprint_complete_tool = 22780;
  o.blend_repair_targ = o.blend_repair_tool = 22832;
  o.nm_edge_repair = 22922;
  o.empty_result = QZ_boolean_empty_result_success_c;
  o.sheet_mode = 23470;
  o.repair_tol = 1e-5;
  o.repair_mode = 23540;
  return o;
}

QZ_error_t body_boolean(Session &s, QZ_tag_t target, const std::vector<QZ_tag_t> &tools,
                        const QZ_BODY_boolean_o_t &given, bool want_tracking, BooleanOutcome *out) {
  *out = BooleanOutcome{};
  // A subtraction only the direct cut may make is a subtraction in every other respect.
  const bool direct_only = given.function == QZ_boolean_subtract_direct_c;
  QZ_BODY_boolean_o_t o = given;
  if (direct_only) o.function = QZ_boolean_subtract_c;
  const Slot *ts = nullptr;
  if (QZ_error_t e = need(s, target, QZ_CLASS_body, &ts)) return e;
  if (tools.empty()) return QZ_ERROR_bad_argument;
  if (o.function != QZ_boolean_unite_c && o.function != QZ_boolean_subtract_c && o.function != QZ_boolean_intersect_c)
    return QZ_ERROR_bad_argument;
  if (o.fence != 0 && o.fence != QZ_boolean_fence_front_c && o.fence != QZ_boolean_fence_back_c &&
      o.fence != QZ_boolean_fence_none_c)
    return QZ_ERROR_bad_argument;
  if (!good_tolerance(o.default_tol) || !good_tolerance(o.max_tol)) return QZ_ERROR_bad_argument;
  const BodyData *tb = body_data(s, target);
  std::vector<TopoDS_Shape> tool_shapes;
  bool sheet_tools = true, solid_tools = true, any_sheet = false;
  for (size_t i = 0; i < tools.size(); ++i) {
    const Slot *sl = nullptr;
    if (QZ_error_t e = need(s, tools[i], QZ_CLASS_body, &sl)) return e;
    if (tools[i] == target || std::count(tools.begin(), tools.end(), tools[i]) > 1) return QZ_ERROR_bad_argument;
    if (sl->partition != ts->partition) return QZ_ERROR_different_partitions;
    const BodyData *bd = body_data(s, tools[i]);
    int type = bd->view->body_type;
    if (type == QZ_BODY_type_empty_c || type == QZ_BODY_type_minimum_c || type == QZ_BODY_type_wire_c)
      return QZ_ERROR_bad_boolean_tool;
    sheet_tools = sheet_tools && is_sheet_shape(type);
    any_sheet = any_sheet || is_sheet_shape(type);
    solid_tools = solid_tools && type == QZ_BODY_type_solid_c;
    tool_shapes.push_back(bd->shape);
  }
  int ttype = tb->view->body_type;
  if (ttype == QZ_BODY_type_empty_c || ttype == QZ_BODY_type_minimum_c || ttype == QZ_BODY_type_wire_c)
    return QZ_ERROR_bad_boolean_tool;

  // Test support: arming QZ_TEST_fail_next("QZ_BODY_boolean_2:subtract", code) makes the next
  // subtraction (by either entry) fail with the code and no change, the unions and intersections
  // before it running as usual, so a test can refuse the cuts of a run one by one.
  if (o.function == QZ_boolean_subtract_c) {
    if (QZ_error_t refused = injected_failure("QZ_BODY_boolean_2:subtract")) return refused;
  }
  if (QZ_error_t forced = injected_failure("QZ_BODY_boolean_2:status")) {
    out->status = forced;
    if (forced == QZ_boolean_result_failed_c) out->problems.push_back(QZ_boolean_problem_modeller_c);
    return QZ_ERROR_no_errors;
  }

  double fuzzy = o.default_tol > 0 ? o.default_tol : 0;
  bool glue = false;
  if (o.matched_region && o.matched_region->n_match_regions > 0 && o.matched_region->match_regions) {
    glue = true;
    for (int i = 0; i < o.matched_region->n_match_regions; ++i)
      fuzzy = std::max(fuzzy, o.matched_region->match_regions[i].tolerance);
  }
  std::vector<QZ_tag_t> sources{target};
  sources.insert(sources.end(), tools.begin(), tools.end());
  std::vector<TopoDS_Shape> inputs{tb->shape};
  inputs.insert(inputs.end(), tool_shapes.begin(), tool_shapes.end());
  std::vector<TopoDS_Shape> subs;  // every sub-shape of the inputs, for the modeller's histories

  BooleanRun run;
  run.target = tb->shape;
  run.function = o.function;
  run.fence = o.fence;
  run.check = o.check_fa == QZ_boolean_check_fa_yes_c;
  run.merge = o.merge_imprinted != 0;
  // test support: the reach left wide across slots, as the modeller would take it
  const bool slots = !injected_failure("QZ_BODY_boolean_2:slot_reach");
  run.fuzzy = glue || fuzzy > kDefaultTolerance ? fuzzy : reach_within_gaps(fuzzy, inputs, slots);
  run.glue = run.matched = glue;
  run.glued_only = glue && o.matched_region->match_style == QZ_boolean_match_style_glued_only_c;
  run.sheet_cut = sheet_tools && ttype == QZ_BODY_type_solid_c && o.function != QZ_boolean_unite_c;
  run.solids = ttype == QZ_BODY_type_solid_c && solid_tools;
  run.tools = tool_shapes;
  run.hold_gap = hold_out_gap(fuzzy, tool_shapes);  // boxes every tool: once for the direct cut and the held run
  run.subs = &subs;
  run.keep_edges = o.merge_imprinted ? no_merge_edges(s, sources) : std::vector<TopoDS_Shape>{};
  run.whole_merge = run.merge && injected_failure("QZ_BODY_boolean_2:whole_merge");
  run.touch_tol = std::max(run.fuzzy, Precision::Confusion());
  // Whether the solids provably meet only in planes their faces share: asked of a union the
  // caller glues whether or not shortcuts are on, the glue being sound only for such solids.
  const bool apart = o.function == QZ_boolean_unite_c && (glue || !general_paths_only()) &&
                     solids_only_touch(inputs, run.touch_tol, !general_paths_only(), &run.touches);
  run.only_touch = apart && !general_paths_only();
  run.touch_glue = run.only_touch && !glue;
  // Glued, solids that overlap away from the faces the caller matched would come back with the
  // overlap counted twice, which no measure of the result tells: such a union is built unglued, or
  // refused when the caller takes none but the glued one.
  const bool unglued = glue && run.solids && o.function == QZ_boolean_unite_c && !apart;
  if (unglued && run.glued_only) {
    out->status = QZ_boolean_result_failed_c;
    out->problems.push_back(QZ_boolean_problem_glue_not_kept_c);
    return QZ_ERROR_no_errors;
  }
  if (unglued) run.glue = false;
  // Under the general-topology switch a solid united with sheets becomes one body of cells.
  const bool into_cells = o.function == QZ_boolean_unite_c && s.general_topology && any_sheet &&
                          (ttype == QZ_BODY_type_solid_c ||
                           (ttype == QZ_BODY_type_general_c && has_solid(tb->shape)));
  BooleanRunResult done_run;
  std::vector<TopoDS_Shape> senses;  // of faces bounding only void cells
  QZ_error_t err = QZ_ERROR_no_errors;
  // Solids whose faces coincide with both solids on one side overlap there, whatever faces the
  // caller matched: glue mode would take the two faces for one and build a solid holding it twice
  // (an empty union, and OpenCASCADE loses the face intersectors of the classifier it loads on
  // that solid). Such a union is refused before the modeller sees it. Solids shown to only touch
  // have no such faces (a face of either lying where they meet faces the other), so the search
  // through every pair of their faces is spared.
  if (glue && run.solids && o.function == QZ_boolean_unite_c && !run.only_touch &&
      faces_coincide_on_one_side(inputs, run.touch_tol))
    done_run.failed = true;
  else if (into_cells) {
    subs = sub_shapes(inputs);
    if (injected_failure("QZ_BODY_boolean_2:modeller") ||
        !unite_into_cells(tb->shape, tool_shapes, run.fuzzy, &done_run.result, &done_run.history, &senses))
      done_run.failed = true;
  } else if (!cut_directly(run, *tb->view, &done_run)) {
    if (direct_only) {
      out->status = QZ_boolean_result_failed_c;
      out->problems.push_back(QZ_boolean_problem_not_direct_c);
      return QZ_ERROR_no_errors;
    }
    subs = sub_shapes(inputs);
    err = run_general(run, *tb, &done_run, [&] { return glue_room(s, *o.matched_region, run.touch_tol); });
  }
  if (err) return err;
  if (done_run.failed) {
    out->status = QZ_boolean_result_failed_c;
    out->problems.push_back(done_run.not_summed && run.glued_only ? QZ_boolean_problem_glue_not_kept_c
                                                                    : QZ_boolean_problem_modeller_c);
    return QZ_ERROR_no_errors;
  }
  TopoDS_Shape result = done_run.result;
  if (injected_failure("QZ_BODY_boolean_2:nothing")) result = TopoDS_Compound();  // as OpenCASCADE may answer
  Handle(BRepTools_History) history = done_run.history;
  const bool no_clash = done_run.no_clash;
  Snapshot before = snapshot_of(s, sources);
  std::vector<TopoDS_Shape> pieces = pieces_of(result);
  if (pieces.empty() && o.function == QZ_boolean_unite_c) {
    // A union of bodies is never empty: nothing back means the boolean lost its way, and the
    // bodies stay as they were.
    out->status = QZ_boolean_result_failed_c;
    out->problems.push_back(QZ_boolean_problem_modeller_c);
    return QZ_ERROR_no_errors;
  }
  target_piece_first(*tb->view, history, &pieces);
  RebindRequest req;
  req.sources = sources;
  req.history = history;
  req.face_senses = std::move(senses);
  if (o.allow_disjoint && !into_cells) req.results = pieces;  // cells share faces: one body
  else if (!pieces.empty()) req.results.push_back(assemble(pieces));
  RebindOutcome done;
  if (QZ_error_t e = rebind(s, req, &done)) return e;
  out->bodies = done.bodies;
  if (no_clash) out->status = QZ_boolean_result_no_clash_c;
  else if (done.bodies.empty() && o.empty_result == QZ_boolean_empty_result_report_c)
    out->status = QZ_boolean_result_no_result_c;
  else out->status = QZ_boolean_result_success_c;
  out->no_change = no_clash;
  if (want_tracking) out->tracks = track_changes(s, before, history, done.bodies);
  return QZ_ERROR_no_errors;
}

void write_boolean_results(const BooleanOutcome &b, QZ_boolean_r_t *results) {
  if (!results) return;
  results->result = b.status;
  results->n_bodies = static_cast<int>(b.bodies.size());
  results->bodies = kernel_tags(b.bodies);
  results->n_problems = static_cast<int>(b.problems.size());
  results->problems = kernel_ints(b.problems);
}

}  // namespace qzk

extern "C" QZ_error_t QZ_boolean_r_f(QZ_boolean_r_t *results) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!results) return QZ_ERROR_bad_argument;
    QZ_MEMORY_free(results->bodies);
    QZ_MEMORY_free(results->problems);
    *results = QZ_boolean_r_t{};
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_boolean_o_m(QZ_BODY_boolean_o_t *options) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!options) return QZ_ERROR_bad_argument;
    *options = default_boolean_options();
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_boolean_2(QZ_tag_t target, int n_tools, const QZ_tag_t *tools,
                                        const QZ_BODY_boolean_o_t *options, QZ_TOPOL_track_r_t *tracking,
                                        QZ_boolean_r_t *results) {
  if (tracking) *tracking = QZ_TOPOL_track_r_t{0, nullptr};
  if (results) *results = QZ_boolean_r_t{};
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (n_tools < 1 || !tools) return QZ_ERROR_bad_argument;
    QZ_BODY_boolean_o_t o = options ? *options : default_boolean_options();
    BooleanOutcome b;
    if (QZ_error_t e = body_boolean(s, target, std::vector<QZ_tag_t>(tools, tools + n_tools), o,
                                    tracking && o.tracking, &b))
      return e;
    write_boolean_results(b, results);
    if (tracking && o.tracking) write_tracking(b.tracks, tracking);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_boolean(QZ_tag_t target, int n_tools, const QZ_tag_t *tools,
                                      const QZ_BODY_boolean_o_t *options, int *n_bodies, QZ_tag_t **bodies) {
  if (n_bodies) *n_bodies = 0;
  if (bodies) *bodies = nullptr;
  return run_change_keeping(__func__, QZ_ERROR_no_change, [&](Session &s) -> QZ_error_t {
    if (n_tools < 1 || !tools) return QZ_ERROR_bad_argument;
    QZ_BODY_boolean_o_t o = options ? *options : default_boolean_options();
    BooleanOutcome b;
    if (QZ_error_t e = body_boolean(s, target, std::vector<QZ_tag_t>(tools, tools + n_tools), o, false, &b)) return e;
    if (b.status == QZ_boolean_result_failed_c) return QZ_ERROR_modelling_failure;
    if (n_bodies) out_array(b.bodies, n_bodies, bodies);
    // The tools are gone and the target is as it was; callers count this as success.
    if (b.no_change) return QZ_ERROR_no_change;
    return QZ_ERROR_no_errors;
  });
}

namespace {

// A boolean with the default options and allow_disjoint, reported by code.
QZ_error_t plain_boolean(const char *fn, int function, QZ_tag_t target, int n_tools, const QZ_tag_t *tools,
                         int *n_bodies, QZ_tag_t **bodies) {
  if (n_bodies) *n_bodies = 0;
  if (bodies) *bodies = nullptr;
  return run_change(fn, [&](Session &s) -> QZ_error_t {
    if (n_tools < 1 || !tools) return QZ_ERROR_bad_argument;
    QZ_BODY_boolean_o_t o = default_boolean_options();
    o.function = function;
    o.allow_disjoint = QZ_LOGICAL_true;
    BooleanOutcome b;
    if (QZ_error_t e = body_boolean(s, target, std::vector<QZ_tag_t>(tools, tools + n_tools), o, false, &b)) return e;
    if (b.status == QZ_boolean_result_failed_c) return QZ_ERROR_modelling_failure;
    if (n_bodies) out_array(b.bodies, n_bodies, bodies);
    return QZ_ERROR_no_errors;
  });
}

}  // namespace

extern "C" QZ_error_t QZ_BODY_unite_bodies(QZ_tag_t target, int n_tools, const QZ_tag_t *tools, int *n_bodies,
                                           QZ_tag_t **bodies) {
  return plain_boolean(__func__, QZ_boolean_unite_c, target, n_tools, tools, n_bodies, bodies);
}

extern "C" QZ_error_t QZ_BODY_intersect_bodies(QZ_tag_t target, int n_tools, const QZ_tag_t *tools, int *n_bodies,
                                               QZ_tag_t **bodies) {
  return plain_boolean(__func__, QZ_boolean_intersect_c, target, n_tools, tools, n_bodies, bodies);
}

namespace {

QZ_error_t owner_of_faces(const Session &s, int n, const QZ_tag_t *faces, QZ_tag_t *body) {
  if (n < 1 || !faces) return QZ_ERROR_bad_argument;
  for (int i = 0; i < n; ++i) {
    TopoRef r;
    if (QZ_error_t e = resolve(s, faces[i], QZ_CLASS_face, &r)) return e;
    if (i == 0) *body = r.body;
    else if (r.body != *body) return QZ_ERROR_bad_argument;
  }
  return QZ_ERROR_no_errors;
}

// Region selection. Selector faces of the tool pick regions of the tool: the tool is cut by the
// target into regions, and only the regions next to a selector (include) or only those next to
// none (exclude) take part; the tool body is rebound to them before the boolean. Selector faces
// of the target pick the pieces of the result (its solids) the same way, afterwards.
struct Selection {
  bool include = true;
  std::vector<TopoDS_Shape> tool_faces;
  std::vector<QZ_tag_t> target_faces;
};

QZ_error_t read_selection(const Session &s, QZ_tag_t target, QZ_tag_t tool, const QZ_boolean_select_region_t &sr,
                          Selection *sel) {
  if (sr.select_type != QZ_boolean_include_c && sr.select_type != QZ_boolean_exclude_c) return QZ_ERROR_bad_argument;
  if (sr.n_region_selectors < 0 || (sr.n_region_selectors > 0 && !sr.selectors)) return QZ_ERROR_bad_argument;
  sel->include = sr.select_type == QZ_boolean_include_c;
  for (int i = 0; i < sr.n_region_selectors; ++i) {
    if (sr.selector_types && (sr.selector_types[i] < QZ_boolean_select_specific_c ||
                              sr.selector_types[i] > QZ_boolean_select_propagate_c))
      return QZ_ERROR_bad_argument;
    TopoRef r;
    if (QZ_error_t e = resolve(s, sr.selectors[i], QZ_CLASS_face, &r)) return e;
    if (r.body == tool) sel->tool_faces.push_back(r.v->face_shapes[r.index]);
    else if (r.body == target) sel->target_faces.push_back(sr.selectors[i]);
    else return QZ_ERROR_bad_argument;
  }
  return QZ_ERROR_no_errors;
}

QZ_error_t select_tool_regions(Session &s, QZ_tag_t target, QZ_tag_t tool, const Selection &sel) {
  if (sel.tool_faces.empty()) return QZ_ERROR_no_errors;
  const TopoDS_Shape tool_shape = body_data(s, tool)->shape, target_shape = body_data(s, target)->shape;
  BRepAlgoAPI_Splitter sp;
  TopTools_ListOfShape args, tools;
  args.Append(tool_shape);
  tools.Append(target_shape);
  sp.SetArguments(args);
  sp.SetTools(tools);
  sp.Build();
  if (!sp.IsDone() || sp.HasErrors()) return QZ_ERROR_modelling_failure;
  // Where the selector faces went: their pieces, or themselves when the split left them whole.
  std::vector<TopoDS_Shape> images;
  for (const TopoDS_Shape &f : sel.tool_faces) {
    const TopTools_ListOfShape &m = sp.Modified(f);
    if (m.IsEmpty()) images.push_back(f);
    for (const TopoDS_Shape &x : m) images.push_back(x);
  }
  BRep_Builder bb;
  TopoDS_Compound kept;
  bb.MakeCompound(kept);
  int n_regions = 0, n_kept = 0;
  for (Explorer r(sp.Shape(), TopAbs_SOLID); r.More(); r.Next()) {
    ++n_regions;
    bool next_to = false;
    for (Explorer f(r.Current(), TopAbs_FACE); f.More() && !next_to; f.Next())
      next_to = std::any_of(images.begin(), images.end(), [&](const TopoDS_Shape &x) { return x.IsSame(f.Current()); });
    if (next_to == sel.include) {
      bb.Add(kept, r.Current());
      ++n_kept;
    }
  }
  if (n_kept == 0) return QZ_ERROR_no_region_selected;
  if (n_kept == n_regions) return QZ_ERROR_no_errors;
  const TopoDS_Shape regions = n_kept == 1 ? TopoDS_Iterator(kept).Value() : TopoDS_Shape(kept);
  const Handle(BRepTools_History) h = chain_histories(sub_shapes({tool_shape}), sp.History(), nullptr);
  return rebind_body(s, tool, regions, h, nullptr);
}

// The solids of the result next to a selector face of the target (include), or next to none.
QZ_error_t select_result_pieces(Session &s, QZ_tag_t target, const Selection &sel) {
  if (sel.target_faces.empty() || !body_data(s, target)) return QZ_ERROR_no_errors;
  TopoRef any;
  std::vector<TopoDS_Shape> faces;
  for (QZ_tag_t f : sel.target_faces)
    if (resolve(s, f, QZ_CLASS_face, &any) == QZ_ERROR_no_errors && any.body == target)
      faces.push_back(any.v->face_shapes[any.index]);
  const TopoDS_Shape shape = body_data(s, target)->shape;
  BRep_Builder bb;
  TopoDS_Compound kept;
  bb.MakeCompound(kept);
  int n_pieces = 0, n_kept = 0;
  for (Explorer r(shape, TopAbs_SOLID); r.More(); r.Next()) {
    ++n_pieces;
    bool next_to = false;
    for (Explorer f(r.Current(), TopAbs_FACE); f.More() && !next_to; f.Next())
      next_to = std::any_of(faces.begin(), faces.end(), [&](const TopoDS_Shape &x) { return x.IsSame(f.Current()); });
    if (next_to == sel.include) {
      bb.Add(kept, r.Current());
      ++n_kept;
    }
  }
  if (n_kept == 0) return QZ_ERROR_no_region_selected;
  if (n_kept == n_pieces) return QZ_ERROR_no_errors;
  const TopoDS_Shape pieces = n_kept == 1 ? TopoDS_Iterator(kept).Value() : TopoDS_Shape(kept);
  return rebind_body(s, target, pieces, nullptr, nullptr);
}

QZ_error_t face_boolean(Session &s, int n_targets, const QZ_tag_t *targets, int n_tools, const QZ_tag_t *tools,
                        const QZ_FACE_boolean_o_t *options, bool want_tracking, BooleanOutcome *b) {
  QZ_tag_t target = 0, tool = 0;
  // Only the body booleans take the direct-only subtraction.
  if (options && options->function == QZ_boolean_subtract_direct_c) return QZ_ERROR_bad_argument;
  if (QZ_error_t e = owner_of_faces(s, n_targets, targets, &target)) return e;
  if (QZ_error_t e = owner_of_faces(s, n_tools, tools, &tool)) return e;
  QZ_BODY_boolean_o_t o = default_boolean_options();
  Selection selection;
  if (options) {
    if (options->select_region) {
      if (QZ_error_t e = read_selection(s, target, tool, *options->select_region, &selection)) return e;
      if (QZ_error_t e = select_tool_regions(s, target, tool, selection)) return e;
    }
    o.function = options->function;
    o.configuration = options->configuration;
    o.matched_region = options->matched_region;
    o.merge_imprinted = options->merge_imprinted;
    o.fence = options->fence;
    o.allow_disjoint = options->allow_disjoint;
    o.check_fa = options->check_fa;
    o.default_tol = options->default_tol;
    o.max_tol = options->max_tol;
    o.empty_result = options->empty_result;
  }
  if (QZ_error_t e = body_boolean(s, target, {tool}, o, want_tracking, b)) return e;
  if (b->status == QZ_boolean_result_failed_c || b->status == QZ_boolean_result_no_result_c) return QZ_ERROR_no_errors;
  return select_result_pieces(s, target, selection);
}

}  // namespace

extern "C" QZ_error_t QZ_FACE_boolean_2(int n_targets, const QZ_tag_t *targets, int n_tools, const QZ_tag_t *tools,
                                        const QZ_FACE_boolean_o_t *options, QZ_TOPOL_track_r_t *tracking,
                                        QZ_boolean_r_t *results) {
  if (tracking) *tracking = QZ_TOPOL_track_r_t{0, nullptr};
  if (results) *results = QZ_boolean_r_t{};
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    BooleanOutcome b;
    bool track = tracking && options && options->tracking;
    if (QZ_error_t e = face_boolean(s, n_targets, targets, n_tools, tools, options, track, &b)) return e;
    write_boolean_results(b, results);
    if (track) write_tracking(b.tracks, tracking);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_boolean(int n_targets, const QZ_tag_t *targets, int n_tools, const QZ_tag_t *tools,
                                      const QZ_FACE_boolean_o_t *options, int *n_bodies, QZ_tag_t **bodies) {
  if (n_bodies) *n_bodies = 0;
  if (bodies) *bodies = nullptr;
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    BooleanOutcome b;
    if (QZ_error_t e = face_boolean(s, n_targets, targets, n_tools, tools, options, false, &b)) return e;
    if (b.status == QZ_boolean_result_failed_c) return QZ_ERROR_modelling_failure;
    if (n_bodies) out_array(b.bodies, n_bodies, bodies);
    return QZ_ERROR_no_errors;
  });
}
