// Vertex maps of a cross-section set: which vertex of each section belongs to which vertex of the
// others. A map holds one vertex per column (the extra last column of a closed set is section 0
// again, 0 where the map has none); the list is kept in the order the maps meet the sections, and
// turns into the kernel loft's vertex-match sets, one per gap between consecutive sections.
#include <qz/qz.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "diagnostics/services.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/face_normals.h"
#include "loft/cross_section.h"
#include "loft/loft_profile.h"
#include "loft/lofted_body.h"
#include "loft/position_queries.h"
#include "math/tolerances.h"

namespace {

// Gives 0 when the kernel cannot tell the class; the flange mapping takes that 0 as a failure.
QZ_class_t ClassOf(int entity) {
  QZ_class_t cls = 0;
  return QZ_ENTITY_ask_class(entity, &cls) ? 0 : cls;
}

}  // namespace

// Three sections give three columns when the set is open and four when it is closed. Maps built
// here are this wide, while the comparing and sorting code looks only at the first count_ columns.
int KrMLoftCrossSections::Columns() const { return count_ + (closed ? 1 : 0); }

// Columns at or past count_ wrap to section 0, so work done on the extra column of a closed set
// changes section 0 itself.
KrMLoftCrossSection *KrMLoftCrossSections::ColumnSection(int column) {
  return &sections_[column >= count_ ? 0 : column];
}

void KrMLoftCrossSections::FreeVertexMaps() { vertexMaps.clear(); }

// The lists are indexed by map first and by section second, with at most one valid vertex in each.
// The first map decides where each section starts and so its orientation; the later ones only
// imprint further points. The new maps are gathered aside and replace the old ones once they are
// complete.
int KrMLoftCrossSections::SetVertexMapsFromVertices(int m, const std::vector<std::vector<TAG_LIST>> &lists) {
  const int w = Columns();
  std::list<KrMVertexMap> made;
  // Leaving through here drops the old maps as well, so a caller does not go on with maps that no
  // longer fit the sections.
  auto fail = [&](int err) {
    vertexMaps.clear();
    return err;
  };
  if (m < 1 || static_cast<int>(lists.size()) < m) return fail(TW_E_FAIL);
  KrMVertexMap first(static_cast<size_t>(w), 0);
  for (int c = 0; c < w; ++c) {
    const int s = c >= count_ ? 0 : c;
    const TAG_LIST &given = lists[0][static_cast<size_t>(s)];
    if (given.valid_count() > 1) return fail(TW_E_FAIL);
    // No vertex given for this section: the column stays 0.
    if (given.valid_count() == 0) continue;
    int v = 0;
    // The list may hold empty slots, so the first nonzero entry is the vertex.
    for (int i = 0; i < given.count() && !v; ++i) v = given[i];
    KrMLoftCrossSection *section = ColumnSection(c);
    const int body = section->GetBody();
    if (!section->PlaceStartVertexAtVertex(v, true)) return fail(TW_E_FAIL);
    double tolerance = tw::kCoincidenceTolerance;
    // The call may have written to the variable before it failed, so the default is set again.
    if (QZ_VERTEX_ask_precision(v, &tolerance)) tolerance = tw::kCoincidenceTolerance;
    TWPoint3 at;
    int found = 0;
    // A start that cannot be searched for fails and leaves the maps as they were.
    if (!KrMVertexPosition(v, &at) || KrMGetVertexOnBody(body, at, &found, &tolerance)) return TW_E_FAIL;
    first[static_cast<size_t>(c)] = found;
  }
  // Orientation waits until the start vertices are placed, and comes before the further points are
  // imprinted. The first section that refuses ends the loop without failing the call.
  for (int i = 0; i < count_; ++i)
    if (!sections_[i].OrientFromStartVertex()) break;
  made.push_back(first);
  for (int j = 1; j < m; ++j) {
    KrMVertexMap map(static_cast<size_t>(w), 0);
    for (int c = 0; c < w; ++c) {
      const int s = c >= count_ ? 0 : c;
      const TAG_LIST &given = lists[static_cast<size_t>(j)][static_cast<size_t>(s)];
      if (given.valid_count() > 1) return fail(TW_E_FAIL);
      if (given.valid_count() == 0) continue;
      int v = 0;
      for (int i = 0; i < given.count() && !v; ++i) v = given[i];
      TWPoint3 at;
      KrMLoftCrossSection *section = ColumnSection(c);
      int vertex = 0;
      if (!KrMVertexPosition(v, &at) || section->ImprintPoint(at, true, &vertex, true, false, tw::kCoincidenceTolerance))
        return fail(TW_E_FAIL);
      map[static_cast<size_t>(c)] = vertex;
      // With a matched vertex the seam of this section is no longer free, so SortVertexMaps takes
      // the section into account.
      section->freeSeam = 0;
    }
    made.push_back(std::move(map));
  }
  vertexMaps = std::move(made);
  (void)SortVertexMaps(openClosedJoin && sections_[0].GetUseSheet() == 1);
  return TW_OK;
}

// Makes one map of the start vertices and one of the far ends, and puts them at the front and the
// back of the list, so that the other maps lie between the ends of the wires. A first section that
// is a sheet, and not a point, has no such ends and the list is left alone.
int KrMLoftCrossSections::AddEndVertexMaps() {
  if (count_ < 1) return TW_OK;
  if (sections_[0].GetUseSheet() == 1 && !sections_[0].pointSection) return TW_OK;
  const int w = Columns();
  KrMVertexMap S(static_cast<size_t>(w), 0), F(static_cast<size_t>(w), 0);
  int startsFound = 0, farsFound = 0;
  for (int i = 0; i < count_; ++i) {
    KrMLoftCrossSection &s = sections_[i];
    // A point section has no two ends; its column stays 0 in both maps.
    if (s.pointSection) continue;
    int open = 0, a = 0, b = 0;
    if (TWisOpenWire(s.wireBody, &open, &a, &b)) return TW_E_FAIL;
    // The wire query returns its ends in its own order, so they are swapped when the section
    // starts at the other one.
    if (s.GetStartVertex() != a) std::swap(a, b);
    S[static_cast<size_t>(i)] = a;
    F[static_cast<size_t>(i)] = b;
    bool hasStart = false, hasFar = false;
    for (const KrMVertexMap &map : vertexMaps) {
      if (map[static_cast<size_t>(i)] == a) hasStart = true;
      if (map[static_cast<size_t>(i)] == b) hasFar = true;
      if (hasStart && hasFar) break;
    }
    // Counts the sections whose end some map already holds. In an open set of three with starts
    // found in two, 2 < 3 puts the map of starts in front.
    startsFound += hasStart;
    farsFound += hasFar;
  }
  if (closed) {
    S[static_cast<size_t>(w - 1)] = S[0];
    F[static_cast<size_t>(w - 1)] = F[0];
  }
  if (startsFound < w) vertexMaps.push_front(S);
  if (farsFound < w) vertexMaps.push_back(F);
  return TW_OK;
}

// Pairs entity i of the first profile with entity i of the second and makes two maps from each
// pair, one per end. It takes exactly two profiles of equal length; an entity may be an edge, a
// fin or a point, but two points cannot face each other.
int KrMLoftCrossSections::MapVerticesForLoftedFlange(int n, KrMLoftProfile *profiles) {
  if (n != 2 || !profiles || profiles[0].count != profiles[1].count) return TW_E_INVALIDARG;
  const int k = profiles[0].count;
  // The pairing below goes by index, so a profile with direction -1 is reversed first, in the
  // caller's own array: {A, B, C} becomes {C, B, A}.
  for (int j = 0; j < 2; ++j)
    if (profiles[j].direction == -1) std::reverse(profiles[j].entities, profiles[j].entities + profiles[j].count);
  // Points are imprinted before any pairing, because the pairing looks for an existing vertex at
  // their position. Only negative codes from the imprint count as failures.
  for (int j = 0; j < 2; ++j) {
    bool imprinted = false;
    for (int i = 0; i < k; ++i) {
      const int e = profiles[j].entities[i];
      const QZ_class_t cls = ClassOf(e);
      if (!cls) {
        TWPrintMessage("failed in QZ_ENTITY_ask_class %s: %d\n", "krmcrssec", __LINE__);
        return TW_E_FAIL;
      }
      if (cls != QZ_CLASS_point) continue;
      TWPoint3 p, q;
      if (GetPositionsForGivenEntity(&p, e, &q, cls)) {
        TWPrintMessage("failed in GetPositionsForGivenEntity %s: %d\n", "krmcrssec", __LINE__);
        return TW_E_FAIL;
      }
      int vertex = 0;
      if (int err = sections_[j].ImprintNearestPoint(p, false, &vertex); err < 0) return err;
      imprinted = true;
    }
    // New vertices were added, so the section is oriented again from its start vertex.
    if (imprinted) (void)sections_[j].OrientFromStartVertex();
  }
  std::vector<int> v0, v1;
  if (int err = sections_[0].GetOrderedVertices(&v0); err < 0) return err;
  if (int err = sections_[1].GetOrderedVertices(&v1); err < 0) return err;
  // A ceiling for the maps made below: four vertices on each section give 2 * (4 + 4) = 16 maps,
  // enough for eight pairs.
  const size_t bound = 2 * (v0.size() + v1.size());
  std::vector<KrMVertexMap> pairs;
  // Puts two neighbouring vertices into the walking order of the section, swapping them if b comes
  // before a; false if they are not neighbours. Where each follows the other, as on a loop of two
  // vertices, the first test wins and the order given is kept.
  auto ordered = [&](KrMLoftCrossSection &s, int *a, int *b) {
    int edge = 0, fin = 0;
    if (s.GetNextVertex(*a, &edge, &fin) == *b) return true;
    if (s.GetNextVertex(*b, &edge, &fin) == *a) {
      std::swap(*a, *b);
      return true;
    }
    return false;
  };
  for (int i = 0; i < k; ++i) {
    const int e0 = profiles[0].entities[i], e1 = profiles[1].entities[i];
    const QZ_class_t c0 = ClassOf(e0), c1 = ClassOf(e1);
    if (!c0 || !c1) {
      TWPrintMessage("failed in QZ_ENTITY_ask_class %s: %d\n", "krmcrssec", __LINE__);
      return TW_E_FAIL;
    }
    const bool p0 = c0 == QZ_CLASS_point, p1 = c1 == QZ_CLASS_point;
    if (p0 && p1) {
      TWPrintMessage("both entities are points. exiting. %s: %d\n", "krmcrssec", __LINE__);
      return TW_E_FAIL;
    }
    TWPoint3 s0, t0, s1, t1;
    if (GetPositionsForGivenEntity(&s0, e0, &t0, c0) || GetPositionsForGivenEntity(&s1, e1, &t1, c1)) {
      TWPrintMessage("failed in GetPositionsForGivenEntity %s: %d\n", "krmcrssec", __LINE__);
      return TW_E_FAIL;
    }
    int a0 = 0, b0 = 0, a1 = 0, b1 = 0;
    if (KrMGetVertexOnBody(sections_[0].GetBody(), s0, &a0) || KrMGetVertexOnBody(sections_[0].GetBody(), t0, &b0) ||
        KrMGetVertexOnBody(sections_[1].GetBody(), s1, &a1) || KrMGetVertexOnBody(sections_[1].GetBody(), t1, &b1)) {
      TWPrintMessage("failed in KrMGetVertexOnBody %s: %d\n", "krmcrssec", __LINE__);
      return TW_E_FAIL;
    }
    const bool edgeLike0 = c0 == QZ_CLASS_edge || c0 == QZ_CLASS_fin, edgeLike1 = c1 == QZ_CLASS_edge || c1 == QZ_CLASS_fin;
    if (!((p0 && edgeLike1) || (p1 && edgeLike0) || (edgeLike0 && edgeLike1))) {
      TWPrintMessage("unhandled case while mapping for lofted flange %s: %d\n", "krmcrssec", __LINE__);
      return TW_E_FAIL;
    }
    // Two vertices that are not neighbours on the first section are zeroed, and the test for
    // missing vertices below turns that into a failure.
    if (edgeLike0 && !ordered(sections_[0], &a0, &b0)) a0 = b0 = 0;
    if (edgeLike1 && !ordered(sections_[1], &a1, &b1)) return TW_E_FAIL;
    if (!a0 || !b0 || !a1 || !b1) return TW_E_FAIL;
    if (pairs.size() + 2 > bound) return TW_E_OUTOFMEMORY;
    // An edge from 1 to 2 facing an edge from 7 to 8 gives the maps {1, 7} and {2, 8}. The next
    // pair may give {2, 8} again at the shared corner; MakeLoftVertexMatches lists a repeated pair
    // once.
    pairs.push_back(KrMVertexMap{a0, a1});
    pairs.push_back(KrMVertexMap{b0, b1});
  }
  if (pairs.empty()) return TW_OK;
  return AddVertexMaps(&pairs, false);
}

bool KrMLoftCrossSections::MatchesEveryVertexMap(const KrMVertexMap &map) const {
  for (const KrMVertexMap &other : vertexMaps)
    for (int c = 0; c < count_; ++c)
      if (other[static_cast<size_t>(c)] != map[static_cast<size_t>(c)]) return false;
  return true;
}

// An empty list shares nothing, which is why AddVertexMaps may read the front map once this
// returns true.
bool KrMLoftCrossSections::SharesVertexWithFirstMap(const KrMVertexMap &map) const {
  if (vertexMaps.empty()) return false;
  const KrMVertexMap &first = vertexMaps.front();
  for (int c = 0; c < count_; ++c)
    if (first[static_cast<size_t>(c)] == map[static_cast<size_t>(c)]) return true;
  return false;
}

// Moves the maps into the list and sorts it. On return the caller's vector holds just the maps
// that lost against the first map. A map narrower than the set is dropped and reported in the
// status, while the others are still handled.
int KrMLoftCrossSections::AddVertexMaps(std::vector<KrMVertexMap> *maps, bool replaceFirst) {
  const size_t before = vertexMaps.size();
  int status = TW_OK;
  std::vector<KrMVertexMap> left;
  for (KrMVertexMap &map : *maps) {
    if (static_cast<int>(map.size()) < count_) {
      status = TW_E_FAIL;
      continue;
    }
    if (replaceFirst && SharesVertexWithFirstMap(map)) {
      auto zeros = [&](const KrMVertexMap &m) {
        return std::count(m.begin(), m.begin() + count_, 0);
      };
      // The map with fewer gaps wins: {5, 7, 9} replaces a first map {5, 0, 9}. On a tie the first
      // map stays.
      if (zeros(map) < zeros(vertexMaps.front())) {
        vertexMaps.pop_front();
        vertexMaps.push_front(std::move(map));
      } else {
        left.push_back(std::move(map));  // the caller's still
      }
      continue;
    }
    if (!MatchesEveryVertexMap(map)) vertexMaps.push_back(std::move(map));
  }
  *maps = std::move(left);
  // Maps that match no vertex at all are cleared out only when the list has grown.
  if (vertexMaps.size() > before)
    vertexMaps.remove_if([&](const KrMVertexMap &m) {
      return std::all_of(m.begin(), m.begin() + count_, [](int v) { return v == 0; });
    });
  (void)SortVertexMaps(false);
  return status;
}

// Puts the maps into the order in which their vertices follow each other on the sections. Sections
// with a free seam or shrunk to a point give no order and are passed over.
int KrMLoftCrossSections::SortVertexMaps(bool referenceOnly) {
  std::list<KrMVertexMap> work = std::move(vertexMaps);
  vertexMaps.clear();
  int reference = -1;
  for (int i = 0; i < count_ && reference < 0; ++i)
    if (!sections_[i].freeSeam && !sections_[i].pointSection) reference = i;
  // No section can give an order, so only the first map is kept.
  if (reference < 0) {
    if (!work.empty()) vertexMaps.push_back(std::move(work.front()));
    return TW_OK;
  }
  int status = TW_OK;
  for (int s = reference; s < count_; ++s) {
    if (sections_[s].freeSeam || sections_[s].pointSection) continue;
    std::vector<int> ordered;
    if (int err = sections_[s].GetOrderedVertices(&ordered)) {
      // An unreadable section does not stop the sorting; its error is returned at the end, unless
      // a later one replaces it.
      status = err;
      continue;
    }
    // The vertices of this section as the maps meet them, with neighbouring repeats merged: 4, 4,
    // 6 becomes 4, 6.
    std::vector<int> sequence;
    for (const KrMVertexMap &m : work) {
      const int v = m[static_cast<size_t>(s)];
      if (sequence.empty() || sequence.back() != v) sequence.push_back(v);
    }
    // On a loop the last map may return to the first vertex: 4, 6, 8, 4 is tested as 4, 6, 8.
    if (sequence.size() > 1 && sequence.back() == sequence.front()) sequence.pop_back();
    if (KrMIsOrderBroken(ordered.data(), static_cast<int>(ordered.size()), static_cast<int>(sequence.size()),
                         sequence.data())) {
      std::list<KrMVertexMap> rebuilt;
      // Collects the maps vertex by vertex, so entries 6, 4, 8 on a section running 4, 6, 8 come
      // out as 4, 6, 8. Maps with the same vertex keep their relative order.
      for (int v : ordered)
        for (auto it = work.begin(); it != work.end();) {
          if ((*it)[static_cast<size_t>(s)] == v) {
            rebuilt.push_back(std::move(*it));
            it = work.erase(it);
          } else {
            ++it;
          }
        }
      work = std::move(rebuilt);
    }
    // Reached only when the vertices of the section could be read, so after a failure the next
    // usable section serves as the reference.
    if (referenceOnly) break;
  }
  vertexMaps = std::move(work);
  return status;
}

// Returns 1 on success and also when there is nothing to match, in which case the sets are not
// written; 0 is a failure, with everything allocated here freed again.
int KrMLoftCrossSections::MakeLoftVertexMatches(KrMLoftVertexMatchSets *sets) {
  if (count_ < 2 || (vertexMaps.size() == 1 && !singleMapMatches)) return 1;
  // Four sections have three gaps when open and four when closed.
  const int n = closed ? count_ : count_ - 1;
  auto *entries = static_cast<QZ_vertex_matches_t *>(nullptr);
  if (QZ_MEMORY_alloc(sizeof(QZ_vertex_matches_t) * static_cast<size_t>(n), reinterpret_cast<void **>(&entries)) ||
      !entries)
    return 0;
  // Zeroed so that the free routine can run on a half-built array, and so that each pair count
  // starts at 0.
  std::memset(entries, 0, sizeof(QZ_vertex_matches_t) * static_cast<size_t>(n));
  KrMLoftVertexMatchSets made{.count = n, .sets = entries};
  const int room = static_cast<int>(vertexMaps.size());
  for (int g = 0; g < n; ++g) {
    QZ_vertex_matches_t &set = entries[g];
    set.profile = sections_[g].GetBody();
    if (QZ_MEMORY_alloc(sizeof(QZ_vertex_pair_t) * static_cast<size_t>(std::max(room, 1)),
                        reinterpret_cast<void **>(&set.pairs)) ||
        !set.pairs) {
      KrMFreeLoftVertexMatchSets(&made);
      return 0;
    }
    // The last gap of a closed set leads back to section 0: with four sections, gap 3 pairs column
    // 3 with column 0.
    const size_t next = g + 1 < count_ ? static_cast<size_t>(g + 1) : 0;
    for (const KrMVertexMap &m : vertexMaps) {
      const QZ_vertex_pair_t pair{static_cast<QZ_tag_t>(m[static_cast<size_t>(g)]), static_cast<QZ_tag_t>(m[next])};
      bool seen = false;
      // Maps that differ elsewhere may agree in this gap: {1, 7, 9} and {1, 7, 12} give 1-7 once
      // in gap 0, but both 7-9 and 7-12 in gap 1.
      for (int p = 0; p < set.n_pairs && !seen; ++p)
        seen = set.pairs[p].vertex == pair.vertex && set.pairs[p].matched_vertex == pair.matched_vertex;
      if (seen) continue;
      if (set.n_pairs >= room) {
        KrMFreeLoftVertexMatchSets(&made);
        return 0;
      }
      set.pairs[set.n_pairs++] = pair;
    }
    // Happens when there are no maps, since the first map's pair is never a repeat.
    if (set.n_pairs == 0) {
      KrMFreeLoftVertexMatchSets(&made);
      return 0;
    }
  }
  *sets = made;
  return 1;
}
