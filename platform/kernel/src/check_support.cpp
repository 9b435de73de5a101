// Taking a face's spur uses out of a copy of it, for the body and face checks.
#include "check_support.h"

#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Wire.hxx>

namespace qzk {

// Makes a copy of a face with its spur edges taken out, in two passes over the wires. The first
// counts each edge's forward and reversed uses and marks the spurs; the second rebuilds the wires
// that hold one and shares the rest as they are. Both passes look edges up by the same placed
// shape, so the indices agree. `out` is written only at the end.
bool without_spurs(const TopoDS_Face &face, const TopTools_IndexedDataMapOfShapeListOfShape &edge_faces,
                   SpurFreeFace &out) {
  // Forward and unlocated, so wires are added to the copy just as they are stored; the face's own
  // place and sense go back on last.
  TopoDS_Shape base = face.Located(TopLoc_Location()).Oriented(TopAbs_FORWARD);
  // Each edge at its place in the body; orientations as the face runs them.
  auto placed = [&](const TopoDS_Shape &wire, const TopoDS_Shape &edge_in_wire) {
    return edge_in_wire.Moved(wire.Location()).Moved(face.Location());
  };
  TopTools_IndexedMapOfShape edges;
  std::vector<int> forward, reversed;
  for (TopoDS_Iterator w(base, false, false); w.More(); w.Next()) {
    if (w.Value().ShapeType() != TopAbs_WIRE) continue;
    for (TopoDS_Iterator e(w.Value(), false, false); e.More(); e.Next()) {
      const TopAbs_Orientation o = TopAbs::Compose(w.Value().Orientation(), e.Value().Orientation());
      if (o != TopAbs_FORWARD && o != TopAbs_REVERSED) continue;
      // The map ignores orientation, so an edge's two uses share one index and a repeat adds no
      // slot.
      const int k = edges.Add(placed(w.Value(), e.Value()));
      forward.resize(edges.Extent(), 0);
      reversed.resize(edges.Extent(), 0);
      ++(o == TopAbs_FORWARD ? forward : reversed)[k - 1];
    }
  }
  std::vector<bool> spur(edges.Extent(), false);
  bool any = false;
  for (int k = 1; k <= edges.Extent(); ++k) {
    // Out and back counts 1 and 1; an ordinary boundary edge counts 1 and 0 and stays.
    if (forward[k - 1] != 1 || reversed[k - 1] != 1) continue;
    const TopoDS_Edge &e = TopoDS::Edge(edges(k));
    if (BRep_Tool::IsClosed(e, face)) continue;  // a seam
    const int at = edge_faces.FindIndex(e);
    if (at == 0) continue;
    const TopTools_ListOfShape &owners = edge_faces(at);
    // The one owner must be this face, so `edge_faces` has to list a face once per edge.
    if (owners.Extent() != 1 || !owners.First().IsSame(face)) continue;
    spur[k - 1] = any = true;
  }
  if (!any) return false;

  BRep_Builder bb;
  TopoDS_Shape copy = base.EmptyCopied();
  std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> wires;
  for (TopoDS_Iterator w(base, false, false); w.More(); w.Next()) {
    if (w.Value().ShapeType() != TopAbs_WIRE) {
      bb.Add(copy, w.Value());
      continue;
    }
    std::vector<TopoDS_Shape> kept;
    bool cut = false;
    for (TopoDS_Iterator e(w.Value(), false, false); e.More(); e.Next()) {
      const TopAbs_Orientation o = TopAbs::Compose(w.Value().Orientation(), e.Value().Orientation());
      // Internal and external edges get 0, which is never a spur, and are kept.
      const int k = o == TopAbs_FORWARD || o == TopAbs_REVERSED ? edges.FindIndex(placed(w.Value(), e.Value())) : 0;
      if (k > 0 && spur[k - 1]) cut = true;
      else kept.push_back(e.Value());
    }
    if (!cut) {
      bb.Add(copy, w.Value());
      wires.emplace_back(w.Value(), w.Value());
      continue;
    }
    if (kept.empty()) {
      // The copy goes without this wire, but the pair still records it.
      wires.emplace_back(w.Value(), TopoDS_Shape());
      continue;
    }
    TopoDS_Wire nw;
    bb.MakeWire(nw);
    for (const TopoDS_Shape &e : kept) bb.Add(nw, e);
    // A new wire starts without the closed flag.
    nw.Closed(w.Value().Closed());
    TopoDS_Shape placed_wire = nw.Oriented(w.Value().Orientation()).Located(w.Value().Location());
    bb.Add(copy, placed_wire);
    wires.emplace_back(w.Value(), placed_wire);
  }
  copy.Location(face.Location());
  copy.Orientation(face.Orientation());
  out.face = TopoDS::Face(copy);
  out.wires = std::move(wires);
  return true;
}

}  // namespace qzk
