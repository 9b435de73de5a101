/*
 * Keeps a table of where the strike line points on a body go while its pieces are moved. Collect
 * gathers the distinct start positions, NotePiece and NoteWholeBody enter a new place under each
 * old position, and Apply hands the table to the body's strike lines. Collect has to run first,
 * since the Note steps only walk the points it stored.
 */
#include "unfold/strike_point_moves.h"

#include <qz/qz.h>

#include <algorithm>
#include <limits>

#include "base/common.h"

int TWSMStrikePointMoves::Collect(int body) {
  KrStrikeLineGroups groups;
  if (const int err = KrGetStrikeLineAttributesFromBodyInGroups(body, &groups)) return err;
  for (const auto &[info, group] : groups)
    for (const double *p : {info.point1, info.point2}) {
      const std::array<double, 3> at{p[0], p[1], p[2]};
      // A point the feature could not place is the largest double: it lies nowhere.
      if (at[0] == std::numeric_limits<double>::max()) continue;
      if (std::find(points_.begin(), points_.end(), at) == points_.end()) points_.push_back(at);
    }
  return 0;
}

int TWSMStrikePointMoves::NotePiece(int piece, const TWTmat &fold) {
  for (const std::array<double, 3> &at : points_) {
    // The first piece that takes a point keeps it, so a point shared by two pieces is not
    // reassigned.
    if (moves_.count(at)) continue;
    const TWPoint3 moved = TWMathTransformPoint(fold, TWMathMakePoint(at[0], at[1], at[2]));
    QZ_VECTOR_t probe{{moved.x, moved.y, moved.z}};
    QZ_range_r_t range{};
    if (const int err = QZ_TOPOL_range_vector(piece, &probe, nullptr, &range)) return err;
    // The point was found on the flange that held it, a few roundings off at most.
    if (range.result == QZ_range_result_found_c && range.distance < tw::kPointTolerance)
      moves_[at] = {moved.x, moved.y, moved.z};
  }
  return 0;
}

void TWSMStrikePointMoves::NoteWholeBody(const TWTmat &t) {
  // Works from the collected positions and overwrites what a piece entered; the transforms are not
  // combined.
  for (const std::array<double, 3> &at : points_) {
    const TWPoint3 moved = TWMathTransformPoint(t, TWMathMakePoint(at[0], at[1], at[2]));
    moves_[at] = {moved.x, moved.y, moved.z};
  }
}

int TWSMStrikePointMoves::Apply(int body) const { return KrMoveStrikeLinePointsOfBody(body, moves_); }
