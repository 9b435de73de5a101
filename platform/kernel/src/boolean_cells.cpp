// Cells of a solid cut by sheets. OpenCASCADE's general fuse splits every face of the arguments
// where they meet and its volume maker builds all the volumes the pieces close; a volume is a cell of the target
// when its faces lie inside the target (or on its boundary), else a void cell outside it.
#include "boolean_cells.h"

#include "explore.h"

#include <BOPAlgo_Builder.hxx>
#include <BOPAlgo_MakerVolume.hxx>
#include <BOPTools_AlgoTools.hxx>
#include <BRep_Builder.hxx>
#include <IntTools_Context.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Solid.hxx>

#include <algorithm>

namespace qzk {
namespace {

// Whether the cell lies inside one of the target's solids: decided by the first of its faces that
// is not on a solid's boundary (a cell bounded by the boundary alone is that solid).
bool inside_target(const TopoDS_Shape &cell, const std::vector<TopoDS_Solid> &solids,
                   const std::vector<TopTools_IndexedMapOfShape> &bounds, double tol,
                   const Handle(IntTools_Context) &context) {
  for (size_t k = 0; k < solids.size(); ++k) {
    bool decided = false, in = false;
    for (Explorer f(cell, TopAbs_FACE); f.More() && !decided; f.Next()) {
      const TopAbs_State st = BOPTools_AlgoTools::ComputeState(TopoDS::Face(f.Current()), solids[k], tol, bounds[k],
                                                               context);
      if (st == TopAbs_IN || st == TopAbs_OUT) decided = true, in = st == TopAbs_IN;
    }
    if (!decided || in) return true;
  }
  return false;
}

}  // namespace

bool unite_into_cells(const TopoDS_Shape &target, const std::vector<TopoDS_Shape> &sheets, double fuzzy,
                      TopoDS_Shape *result, Handle(BRepTools_History) *history, std::vector<TopoDS_Shape> *senses) {
  try {
    // The arguments split where they meet, then the volumes their pieces close.
    BOPAlgo_Builder split;
    TopTools_ListOfShape args;
    args.Append(target);
    for (const TopoDS_Shape &s : sheets) args.Append(s);
    split.SetArguments(args);
    if (fuzzy > Precision::Confusion()) split.SetFuzzyValue(fuzzy);
    split.SetRunParallel(Standard_False);
    split.Perform();
    if (split.HasErrors()) return false;
    BOPAlgo_MakerVolume maker;
    TopTools_ListOfShape faces;
    for (Explorer f(split.Shape(), TopAbs_FACE); f.More(); f.Next()) faces.Append(f.Current());
    maker.SetArguments(faces);
    maker.SetIntersect(Standard_False);
    maker.SetAvoidInternalShapes(Standard_True);
    maker.SetRunParallel(Standard_False);
    maker.Perform();
    if (maker.HasErrors()) return false;
    std::vector<TopoDS_Solid> solids;
    std::vector<TopTools_IndexedMapOfShape> bounds;
    for (Explorer so(target, TopAbs_SOLID); so.More(); so.Next()) {
      solids.push_back(TopoDS::Solid(so.Current()));
      bounds.emplace_back();
      TopExp::MapShapes(so.Current(), TopAbs_EDGE, bounds.back());
    }
    if (solids.empty()) return false;
    Handle(IntTools_Context) context = new IntTools_Context();
    const double tol = std::max(fuzzy, Precision::Confusion());
    BRep_Builder bb;
    TopoDS_Compound out;
    bb.MakeCompound(out);
    TopTools_MapOfShape in_cells;
    int cells = 0;
    std::vector<TopoDS_Shape> voids;
    for (Explorer so(maker.Shape(), TopAbs_SOLID); so.More(); so.Next()) {
      if (!inside_target(so.Current(), solids, bounds, tol, context)) {
        voids.push_back(so.Current());
        continue;
      }
      bb.Add(out, so.Current());
      ++cells;
      for (Explorer f(so.Current(), TopAbs_FACE); f.More(); f.Next()) in_cells.Add(f.Current());
    }
    if (cells == 0) return false;
    // A volume outside the target that the sheets close (with the target's faces, maybe) is a
    // void cell: its shell, sharing those faces with the solid cells.
    TopTools_MapOfShape in_voids;
    for (const TopoDS_Shape &v : voids)
      for (TopoDS_Iterator sh(v); sh.More(); sh.Next()) {
        if (sh.Value().ShapeType() != TopAbs_SHELL) continue;
        bb.Add(out, sh.Value());
        for (Explorer f(sh.Value(), TopAbs_FACE); f.More(); f.Next()) {
          if (!in_cells.Contains(f.Current())) in_voids.Add(f.Current());
          in_cells.Add(f.Current());
        }
      }
    // The pieces of the sheets (and of the target's own faces outside its solids) that bound no
    // cell: those outside the target stay as faces.
    TopTools_MapOfShape added;
    std::vector<TopoDS_Shape> all{target};
    all.insert(all.end(), sheets.begin(), sheets.end());
    for (const TopoDS_Shape &arg : all)
      for (Explorer f(arg, TopAbs_FACE); f.More(); f.Next()) {
        TopTools_ListOfShape pieces = split.Modified(f.Current());
        if (pieces.IsEmpty() && !split.IsDeleted(f.Current())) pieces.Append(f.Current());
        for (const TopoDS_Shape &p : pieces) {
          if (in_voids.Contains(p)) senses->push_back(p);
          if (in_cells.Contains(p) || !added.Add(p)) continue;
          bool inside = false;
          for (size_t k = 0; k < solids.size() && !inside; ++k)
            inside = BOPTools_AlgoTools::ComputeState(TopoDS::Face(p), solids[k], tol, bounds[k], context) == TopAbs_IN;
          if (!inside) bb.Add(out, p);
        }
      }
    *result = out;
    *history = split.History();
    return true;
  } catch (const Standard_Failure &) {
    return false;
  }
}

}  // namespace qzk
