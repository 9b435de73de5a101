// History rebinding: how every operation that builds a new shape keeps the session's tags
// and attributes attached to the right entities.
//
// An operation builds its result shapes with OpenCASCADE and hands them here together with
// the history of the algorithm (BRepTools_History: Modified / IsRemoved of each source
// sub-shape). Faces, edges and vertices are followed through the history:
//   - an entity with no history and still present keeps its tag (unchanged);
//   - a split entity keeps its tag on the first of its pieces (result order, then view
//     order) and the other pieces get new tags, each carrying what its definition's split
//     behaviour gives (copies by default);
//   - entities merged into one keep the tag of the first of them (source order, then view
//     order) and the survivor carries the others' attributes as the merge behaviour says;
//   - a removed entity, or one with no piece in any result, loses its tag and attributes.
// Loops, fins, shells and regions are matched by the tags of what they hold; attached
// geometry follows its face, edge or vertex. The target body (sources[0]) keeps its tag on
// results[0]; further results become new bodies; the other sources are consumed (deleted).
//
// The same component binds fresh shapes (no sources), copies (sources survive, every entity
// new, attributes copied as the copy behaviour says) and rigid or scaled transforms (tags kept,
// attributes whose definition drops them on transform deleted).
#pragma once

#include "kernel_internal.h"

#include <BRepTools_History.hxx>
#include <TopoDS_Shape.hxx>

#include <unordered_map>
#include <vector>

namespace qzk {

enum class RebindMode { change, transform, copy };

struct RebindRequest {
  std::vector<QZ_tag_t> sources;          // bodies feeding the results; sources[0] is the target
  std::vector<TopoDS_Shape> results;      // one body each; empty results are skipped
  Handle(BRepTools_History) history;      // null: sub-shapes are followed by identity only
  RebindMode mode = RebindMode::change;
  QZ_tag_t partition = 0;                 // for results without a target; 0: the current one
  std::vector<TopoDS_Shape> face_senses;  // faces bounding only void cells, in the sense they keep
};

struct RebindOutcome {
  std::vector<QZ_tag_t> bodies;           // one per non-empty result, in order
  std::vector<QZ_tag_t> created;          // new faces, edges and vertices
  std::vector<QZ_tag_t> kept;             // faces, edges and vertices that kept their tag
  std::vector<QZ_tag_t> deleted;          // faces, edges and vertices that lost their tag
};

// Never throws once the views are built: the table is changed only after everything is known.
QZ_error_t rebind(Session &s, const RebindRequest &request, RebindOutcome *outcome);

// A new body of a fresh shape in the current partition.
QZ_tag_t make_body(Session &s, const TopoDS_Shape &shape);

// Replaces a body's shape with one of identical sub-shapes (same TShapes), e.g. a located or
// reversed copy: every tag stays.
void replace_shape_same_topology(Session &s, QZ_tag_t body, const TopoDS_Shape &shape, RebindMode mode);

// Replaces a body's shape with one in which some faces, edges and vertices (and what holds them)
// were swapped one for one for new TShapes of the same topology (`swapped`: old TShape to new):
// every tag and attribute stays, and the view is the old one with those entries swapped rather
// than built again.
void swap_in_view(Session &s, QZ_tag_t body, const TopoDS_Shape &shape,
                  const std::unordered_map<const void *, Handle(TopoDS_TShape)> &swapped);

// A copy of the shape with new sub-shapes throughout, and the history from the old ones.
TopoDS_Shape copy_shape(const TopoDS_Shape &shape, Handle(BRepTools_History) *history);

}  // namespace qzk
