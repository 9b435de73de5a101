// Test hook: the kernel's allocation-free walks against OpenCASCADE's own, on a body's shape
// as it is, turned over, moved, and wrapped deep in compounds beside loose pieces of itself.
#include <qz/qz_test.h>

#include "entities.h"
#include "explore.h"

#include <BRep_Builder.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>

using namespace qzk;

namespace {

// Runs the reference walk and the kernel's over the same shape in step, and adds each agreement or
// disagreement to one Tally. compare_walks covers the explorer itself, and compare_maps the maps
// filled through it. The exported hook feeds both with three variants of a body, then hands the
// two counts back. A difference neither stops the run nor becomes an error code, so a caller has
// to read differing.
struct Tally {
  int compared = 0;
  int differing = 0;
  void count(bool same) {
    ++compared;
    if (!same) ++differing;
  }
};

// Tries all 81 pairs of the nine enum values. TopAbs_SHAPE is included on purpose: as find it must
// give an empty walk, as avoid it rules nothing out.
void compare_walks(const TopoDS_Shape &shape, Tally &t) {
  for (int find = TopAbs_COMPOUND; find <= TopAbs_SHAPE; ++find)
    for (int avoid = TopAbs_COMPOUND; avoid <= TopAbs_SHAPE; ++avoid) {
      TopExp_Explorer theirs(shape, TopAbs_ShapeEnum(find), TopAbs_ShapeEnum(avoid));
      Explorer ours(shape, TopAbs_ShapeEnum(find), TopAbs_ShapeEnum(avoid));
      for (; theirs.More() && ours.More(); theirs.Next(), ours.Next())
        t.count(theirs.Current().IsEqual(ours.Current()) && theirs.Depth() == ours.Depth());
      // The loop ends with the shorter walk, so a surplus shows only here: 5 shapes against 7
      // count five pairs, then one difference.
      t.count(theirs.More() == ours.More());
      ours.ReInit();
      theirs.ReInit();
      // Current is read only when both walks have a shape to give.
      t.count(theirs.More() == ours.More() && (!ours.More() || theirs.Current().IsEqual(ours.Current())));
    }
}

void compare_maps(const TopoDS_Shape &shape, Tally &t) {
  for (int type = TopAbs_COMPOUND; type < TopAbs_SHAPE; ++type) {
    TopTools_IndexedMapOfShape theirs, ours;
    TopExp::MapShapes(shape, TopAbs_ShapeEnum(type), theirs);
    map_shapes(shape, TopAbs_ShapeEnum(type), ours);
    t.count(theirs.Extent() == ours.Extent());
    // Indices start at 1. The maps key by IsSame, so IsEqual also checks which orientation was met
    // first.
    for (int i = 1; i <= theirs.Extent() && i <= ours.Extent(); ++i) t.count(theirs(i).IsEqual(ours(i)));
  }
  const TopAbs_ShapeEnum pairs[][2] = {{TopAbs_EDGE, TopAbs_FACE},  {TopAbs_VERTEX, TopAbs_EDGE},
                                       {TopAbs_VERTEX, TopAbs_FACE}, {TopAbs_FACE, TopAbs_SHELL},
                                       {TopAbs_FACE, TopAbs_SOLID}, {TopAbs_EDGE, TopAbs_WIRE}};
  for (const auto &p : pairs)
    for (int way = 0; way < 3; ++way) {
      TopTools_IndexedDataMapOfShapeListOfShape theirs, ours;
      // Way 0 keeps repeated ancestors, 1 drops them by IsSame, 2 by IsEqual. A seam edge met
      // twice in its face lists that face twice in way 0, once in the others.
      if (way == 0) TopExp::MapShapesAndAncestors(shape, p[0], p[1], theirs);
      else TopExp::MapShapesAndUniqueAncestors(shape, p[0], p[1], theirs, way == 2);
      map_shapes_and_ancestors(shape, p[0], p[1], ours, way > 0, way == 2);
      t.count(theirs.Extent() == ours.Extent());
      for (int i = 1; i <= theirs.Extent() && i <= ours.Extent(); ++i) {
        bool same = theirs.FindKey(i).IsEqual(ours.FindKey(i)) && theirs(i).Extent() == ours(i).Extent();
        TopTools_ListOfShape::Iterator a(theirs(i)), b(ours(i));
        for (; same && a.More() && b.More(); a.Next(), b.Next()) same = a.Value().IsEqual(b.Value());
        t.count(same);
      }
    }
}

}  // namespace

extern "C" QZ_error_t QZ_TEST_explorer_check(QZ_tag_t body, int *compared, int *differing) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!compared || !differing) return QZ_ERROR_bad_argument;
    const BodyData *bd = body_data(s, body);
    if (!bd) return need(s, body, QZ_CLASS_body, nullptr);
    const TopoDS_Shape &shape = bd->shape;
    gp_Trsf move;
    move.SetRotation(gp_Ax1(gp_Pnt(1, 2, 3), gp_Dir(0, 1, 1)), 0.7);
    const TopoDS_Shape moved = shape.Moved(TopLoc_Location(move)).Reversed();
    // Twelve compounds deep, each holding the next beside a loose face and vertex of the body:
    // deeper than the walks keep in themselves, and with shapes simpler than some sought.
    BRep_Builder b;
    TopoDS_Shape nest = moved;
    for (int depth = 0; depth < 12; ++depth) {
      TopoDS_Compound c;
      b.MakeCompound(c);
      b.Add(c, nest);
      TopExp_Explorer face(shape, TopAbs_FACE), vertex(shape, TopAbs_VERTEX);
      if (face.More()) b.Add(c, face.Current().Moved(TopLoc_Location(move)));
      if (vertex.More()) b.Add(c, vertex.Current());
      // Depths 1, 4, 7 and 10 are moved and reversed, so places and senses must compose through
      // several levels.
      nest = depth % 3 == 1 ? c.Moved(TopLoc_Location(move)).Reversed() : TopoDS_Shape(c);
    }
    Tally t;
    for (const TopoDS_Shape &variant : {shape, moved, nest}) {
      compare_walks(variant, t);
      compare_maps(variant, t);
    }
    // Both walks start empty here, which adds two comparisons per pair, 162 in all.
    compare_walks(TopoDS_Shape(), t);
    *compared = t.compared;
    *differing = t.differing;
    return QZ_ERROR_no_errors;
  });
}
