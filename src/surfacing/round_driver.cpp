/*
 * Rounds the listed edges of one or more bodies, one connected group at a time, so that a group
 * that fails does not undo the others. Old blends are removed, setbacks are built, and each listed
 * edge gets a kernel attribute as a mark that it is waiting. The main loop takes a waiting edge,
 * grows its group through marked neighbours, places the blend definitions and has them completed.
 * A partition mark set before each group allows a rollback, which also brings back the group's
 * edge marks. The kernel attributes are thus the shared state that decides what is still to be
 * done.
 */
#include "surfacing/round_driver.h"

#include <qz/qz.h>
#include <qz/qz_attrib.h>
#include <qz/qz_blend.h>
#include <qz/qz_ext.h>
#include <qz/qz_part.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/services.h"
#include "featurecore/round_completion.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/model_checks.h"
#include "moniker/sm_attribute_defs.h"
#include "surfacing/round_blends.h"
#include "surfacing/round_report.h"

namespace {

constexpr const char *kRoundSource = "PartBrep\\ROUND\\DEV\\SRC\\roundfn";
constexpr int kAttributeExists = 5020;
constexpr unsigned kEveryVersion = UINT_MAX;
constexpr double kSetbackFormat = 1.0;
constexpr int kSetbackHeader = 3;  // format, count, a spare
constexpr int kFeatureRound = 10;

// (type, version) pairs that take the older behaviour: versions below `below`.
struct OlderRule {
  int type;
  unsigned below;
};
// A type missing from a table never counts as older, and a bound is the first version with the
// newer behaviour: type 10 is older here at version 5 but not at 6.
constexpr OlderRule kAllFailOlder[] = {{10, 6}, {88, 3}, {58, kEveryVersion}, {51, 6}, {52, 6}, {24, 4}, {9, 5}};
constexpr OlderRule kPartialOlder[] = {{10, 11}, {88, 6}, {58, 10}, {51, 11}, {52, 11},
                                       {24, 7},  {9, 9},  {114, 1}, {119, 2}};
constexpr OlderRule kConstantOnlyOlder[] = {{10, 18}, {88, 12}, {58, 15}, {51, 17}, {52, 17},
                                            {24, 13}, {9, kEveryVersion}, {114, 6}, {119, 8}, {140, 2}};

template <std::size_t N>
bool Older(const OlderRule (&rules)[N], int type, unsigned version) {
  return std::any_of(std::begin(rules), std::end(rules),
                     [&](const OlderRule &r) { return r.type == type && version < r.below; });
}

bool IsOfClass(int tag, QZ_class_t wanted) {
  QZ_class_t klass = 0;
  return tag && QZ_ENTITY_ask_class(tag, &klass) == QZ_ERROR_no_errors && klass == wanted;
}

// A failed query and an edge without vertices both give {0, 0}. GrowGroup has to tell them apart
// and therefore asks the kernel itself.
std::array<int, 2> VerticesOf(int edge) {
  QZ_tag_t v[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, v) != QZ_ERROR_no_errors) return {0, 0};
  return {v[0], v[1]};
}

// A failure gives an empty list, so callers may loop over the result first and look at *status
// afterwards.
std::vector<int> EdgesAt(int vertex, int *status) {
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> orients;
  int n = 0;
  *status = QZ_VERTEX_ask_oriented_edges(vertex, &n, edges.out(), orients.out());
  if (*status) return {};
  return std::vector<int>(edges.get(), edges.get() + n);
}

bool HasMark(int edge, int def) {
  QZ_tag_t a = 0;
  return QZ_ENTITY_ask_first_attrib(edge, def, &a) == QZ_ERROR_no_errors && a;
}
void RemoveMark(int edge, int def) {
  int n = 0;
  (void)QZ_ENTITY_delete_attribs(edge, def, &n);  // a mark that cannot go is swept up at the end
}

// The setback records the completion hands the kernel: one (edge, end, distance) per setback.
struct SetbackRecords {
  // Parallel arrays: index i in all three describes one setback, so they may only grow together,
  // through Append.
  std::vector<int> edges;
  std::vector<unsigned char> ends;
  std::vector<double> distances;

  void Append(int edge, unsigned char end, double distance) {
    edges.push_back(edge);
    ends.push_back(end);
    distances.push_back(distance);
  }
  // The first record of the edge decides: the same end takes the new distance, the other end
  // gets a record of its own; an edge without a record gets one.
  void Merge(int edge, unsigned char end, double distance) {
    const auto it = std::find(edges.begin(), edges.end(), edge);
    if (it == edges.end()) return Append(edge, end, distance);
    const std::size_t i = static_cast<std::size_t>(it - edges.begin());
    if (ends[i] == end)
      distances[i] = distance;
    else
      Append(edge, end, distance);
  }
  int Count() const { return static_cast<int>(edges.size()); }
};

// The radius of the edge's list: the first list that holds the edge.
double RadiusOfEdge(int edge, int nLists, TAG_LIST *lists, const double *radii) {
  for (int i = 0; i < nLists; ++i)
    if (lists[i].find(edge) >= 0) return radii[i];
  return 0.0;
}

struct SetbackInput {
  int nLists;
  TAG_LIST *lists;
  const double *radii;
  TAG_LIST allEdges;
  TAG_LIST corners;  // fully rounded vertices less the excluded ones
};

// With the radius factor, a value of 1.5 on an edge of radius 2.0 gives 3.0; in other modes the
// value is the distance itself. An edge in no list has radius 0, so its factor gives 0.
double SetbackDistance(const SetbackInput &in, int edge, int mode, double value) {
  return mode == kKrMSetbackRadiusFactor ? value * RadiusOfEdge(edge, in.nLists, in.lists, in.radii) : value;
}

// Builds the records of the entries. 0; error 51 with 0x80070057 for a tag that is not a vertex.
int BuildSetbacks(const SetbackInput &in, int n, TAG_LIST *entries, std::vector<double> triples, SetbackRecords *out,
                  int *error) {
  bool cornersTaken = false;
  for (int k = 0; k < n; ++k) {
    // Entry k owns the numbers 3k to 3k + 2 as kind, mode and value; entry 2 reads 6, 7 and 8.
    const int kind = static_cast<int>(triples[3 * static_cast<std::size_t>(k)]);
    const int mode = static_cast<int>(triples[3 * static_cast<std::size_t>(k) + 1]);
    const double value = triples[3 * static_cast<std::size_t>(k) + 2];
    // Only the first corners entry counts; a later one matches no branch and adds nothing.
    if (kind == kKrMSetbackCorners && !cornersTaken) {
      cornersTaken = true;
      for (int e : in.allEdges.to_vector()) {
        const std::array<int, 2> v = VerticesOf(e);
        for (unsigned char end = 0; end < 2; ++end)
          if (v[end] && in.corners.find(v[end]) >= 0) out->Append(e, end, SetbackDistance(in, e, mode, value));
      }
    } else if (kind == kKrMSetbackVertices) {
      for (int t : entries[k].to_vector()) {
        if (!IsOfClass(t, QZ_CLASS_vertex)) {
          *error = kKrMRoundErrorFailed;
          return TW_E_INVALIDARG;
        }
        // A vertex that is not fully rounded, or was excluded, is skipped without an error.
        if (in.corners.find(t) < 0) continue;
        int status = 0;
        for (int e : EdgesAt(t, &status)) {
          const std::array<int, 2> v = VerticesOf(e);
          out->Merge(e, v[0] == t ? 0 : 1, SetbackDistance(in, e, mode, value));
        }
        if (status) {
          *error = kKrMRoundErrorFailed;
          return TW_E_FAIL;
        }
      }
    } else if (kind == kKrMSetbackVertexEdge) {
      int vertex = 0;
      std::vector<int> edges;
      // The entry may hold its tags in any order; the first vertex counts. The first edge touching
      // that vertex gets the setback at that end. If none touches it, or no vertex is given, the
      // last edge gets it at end 1. The mode is not consulted here: the value is the distance.
      for (int t : entries[k].to_vector()) {
        if (IsOfClass(t, QZ_CLASS_vertex) && !vertex) vertex = t;
        if (IsOfClass(t, QZ_CLASS_edge)) edges.push_back(t);
      }
      if (edges.empty()) continue;
      int edge = edges.back();
      unsigned char end = 1;
      for (int e : edges) {
        const std::array<int, 2> v = VerticesOf(e);
        if (vertex && (v[0] == vertex || v[1] == vertex)) {
          edge = e;
          end = v[0] == vertex ? 0 : 1;
          break;
        }
      }
      out->Merge(edge, end, value);
    }
  }
  return 0;
}

// The marks of the call: every listed edge carries one while it waits for its group.
class EdgeMarks {
 public:
  explicit EdgeMarks(int def) : def_(def) {}
  // Clears what is left on every way out of the round. The class is checked first because a
  // blended edge may no longer exist.
  ~EdgeMarks() {
    for (int e : marked_.to_vector())
      if (IsOfClass(e, QZ_CLASS_edge)) RemoveMark(e, def_);
  }
  EdgeMarks(const EdgeMarks &) = delete;
  EdgeMarks &operator=(const EdgeMarks &) = delete;

  // An edge that already carries the attribute, for instance because two lists name it, is
  // accepted and from then on counts as marked by this call. Success without an attribute tag is
  // treated as an internal failure.
  int Mark(int edge) {
    QZ_tag_t a = 0;
    const int status = QZ_ATTRIB_create_empty(edge, def_, &a);
    if ((status && status != kAttributeExists) || (!status && !a)) {
      TWPrintMessage("Error: QZ_ATTRIB_create_empty failed in %s: %d\n", kRoundSource, __LINE__);
      return status ? status : kKrMRoundInternalFailure;
    }
    marked_.add(edge);
    return 0;
  }
  int Def() const { return def_; }
  const TAG_LIST &Marked() const { return marked_; }
  // The edges still waiting: marks of this call stay, any other mark of the definition goes.
  TAG_LIST Pending(const std::vector<int> &bodies) const {
    // Stray marks must go because GrowGroup follows any mark of the definition and would pull an
    // unlisted edge into a group. A body whose query fails adds nothing.
    TAG_LIST pending;
    for (int body : bodies) {
      TWKernelArray<QZ_tag_t> owners;
      int n = 0;
      const int status = QZ_PART_ask_attrib_owners(body, def_, 0, nullptr, &n, owners.out());
      if (status) continue;
      for (int i = 0; i < n; ++i) {
        if (marked_.find(owners[i]) >= 0)
          pending.add(owners[i]);
        else
          RemoveMark(owners[i], def_);
      }
    }
    return pending;
  }

 private:
  int def_;
  TAG_LIST marked_;
};

// Grows the group from its first edge through every marked edge at its vertices; each edge
// joining loses its mark. 0, or 9999 when the kernel cannot walk.
int GrowGroup(std::vector<int> *group, int def) {
  // Walks by index because the vector grows inside the loop. For a chain a-b-c starting at a, a
  // brings in b, b brings in c, and c finds no marks left.
  for (std::size_t i = 0; i < group->size(); ++i) {
    const int e = (*group)[i];
    QZ_tag_t v[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(e, v) != QZ_ERROR_no_errors) return kKrMRoundInternalFailure;
    if (!v[0] && !v[1]) {
      RemoveMark(e, def);
      continue;
    }
    for (int k = 0; k < 2; ++k) {
      // A closed edge with one vertex is walked once.
      if (!v[k] || (k == 1 && v[1] == v[0])) continue;
      int status = 0;
      for (int other : EdgesAt(v[k], &status)) {
        if (!HasMark(other, def)) continue;
        RemoveMark(other, def);
        // The starting edge still has its own mark when its first vertex is walked, so it meets
        // itself here; the search keeps it from being added twice.
        if (std::find(group->begin(), group->end(), other) == group->end()) group->push_back(other);
      }
      if (status) return kKrMRoundInternalFailure;
    }
  }
  return 0;
}

struct RoundCall {
  int namingOwner;
  int nLists;
  TAG_LIST *lists;
  const double *kinds;
  const double *radii;
  int nPoints;
  int nEndRadii;
  const double *endRadii;
  RoundOptions *options;
  int *warning;
  int namingId;
  unsigned version;
  int featureType;
  TAG_LIST *blendFaces;
  int *fixFlag;
  void *spare;
};

bool InConstantList(const RoundCall &c, int edge) {
  for (int i = 0; i < c.nLists; ++i)
    if (c.kinds[i] == kKrMRoundConstantList && c.lists[i].find(edge) >= 0) return true;
  return false;
}

// What one group did.
struct GroupOutcome {
  bool failed = false;   // rolled back
  int status = 0;        // 0x80004005 ends the round
  int code = 0;          // an internal failure that ends the round
};

}  // namespace

// A vertex counts when at least three edges meet there and all of them are listed. A box corner
// with its three edges listed qualifies, with only two listed it does not. A vertex whose edges
// cannot be read is left out.
TAG_LIST KrMCollectFullyRoundedVertices(const TAG_LIST &edges) {
  TAG_LIST corners;
  for (int e : edges.to_vector())
    for (int v : VerticesOf(e)) {
      if (!v || corners.find(v) >= 0) continue;
      int status = 0;
      const std::vector<int> at = EdgesAt(v, &status);
      if (status || at.size() < 3) continue;
      if (std::all_of(at.begin(), at.end(), [&](int x) { return edges.find(x) >= 0; })) corners.add(v);
    }
  return corners;
}

// A negative return is a failure, with *error set where a rule of the round names the reason;
// *warning can accompany a success. error, warning and lastMark may be null. When lastMark is
// given, the caller takes over the last partition mark, but the returns before the group loop do
// not write it.
int KrMApiRound(int namingOwner, int nLists, TAG_LIST *lists, const double *kinds, const double *radii, int nPoints,
                const TWPoint3 *points, int nEndRadii, const double *endRadii, RoundOptions *options, int entity,
                int *error, int *warning, int namingId, unsigned version, int featureType, int nSetbacks,
                TAG_LIST *setbackLists, int nSetbackData, const double *setbackData, TAG_LIST *excludedVertices,
                TAG_LIST *blendFaces, int *fixFlag, void *spare, int *lastMark) {
  int localError = 0, localWarning = 0;
  if (!error) error = &localError;
  if (!warning) warning = &localWarning;
  if (!lists || !kinds || !radii || !entity || !options || nLists < 0 || nPoints < 0 ||
      (nPoints > 0 && !points) || (nEndRadii > 0 && !endRadii)) {
    TWPrintMessage("KrMKernelApiRound: Invalid inputs.\n");
    return TW_E_FAIL;
  }
  const bool allFailFlag = !Older(kAllFailOlder, featureType, version);
  const bool partialFlag = !Older(kPartialOlder, featureType, version);
  const int projection = featureType == kFeatureRound && version > 7 ? 1 : 0;
  // Passed to the completion as its flag. It drops to false at the first variable placement and is
  // not reset, so later groups are completed with 0 as well.
  bool constantOnly = !Older(kConstantOnlyOlder, featureType, version);

  // Old blend definitions never survive into a new round.
  std::vector<int> bodies;
  SetbackInput setbackInput{.nLists = nLists, .lists = lists, .radii = radii, .allEdges = {}, .corners = {}};
  for (int i = 0; i < nLists; ++i)
    for (int t : lists[i].to_vector()) {
      const int body = KrMGetBodyFromEntity(t);
      if (body && std::find(bodies.begin(), bodies.end(), body) == bodies.end()) bodies.push_back(body);
      if (IsOfClass(t, QZ_CLASS_edge)) setbackInput.allEdges.add(t);
    }
  // Looks at all edges of the bodies, not just the listed ones, because the completion works on a
  // whole body and would also turn a leftover definition into a face.
  for (int body : bodies)
    for (int e : TWAskKernelList(QZ_BODY_ask_edges, body)) {
      QZ_EDGE_blend_sf_t blend{.kind = QZ_blend_none_c, .radius = 0, .range1 = 0, .range2 = 0, .range1_face = 0,
                               .n_points = 0};
      if (QZ_EDGE_ask_blend(e, &blend) == QZ_ERROR_no_errors && blend.kind != QZ_blend_none_c)
        (void)QZ_EDGE_remove_blend(e);  // an edge whose blend stays is refused by the completion's kernel
    }

  SetbackRecords setbacks;
  if (nSetbacks && nSetbackData) {
    if (!setbackLists || !setbackData) {
      TWPrintMessage("KrMKernelApiRound: Invalid setback inputs.\n");
      return TW_E_FAIL;
    }
    // Data in another format is ignored and the round runs without setbacks. In this format the
    // header's count must match: two entries need at least 3 + 3 * 2 = 9 numbers.
    if (setbackData[0] == kSetbackFormat) {
      // A count the data does not hold entries for is the same inconsistency as a wrong count.
      if (nSetbackData < 2 || setbackData[1] != nSetbacks || nSetbacks < 0 ||
          nSetbackData < kSetbackHeader + 3 * nSetbacks) {
        *error = kKrMRoundErrorSetbackData;
        TWPrintMessage("KrMRoundFunction: Inconsistentcy in Setback data.\n");
        return TW_E_FAIL;
      }
      setbackInput.corners = KrMCollectFullyRoundedVertices(setbackInput.allEdges);
      // Done before the records are built, so corners and vertex entries both pass over excluded
      // vertices.
      for (int i = 0; excludedVertices && i < excludedVertices->count(); ++i)
        setbackInput.corners.remove((*excludedVertices)[i]);
      const std::vector<double> triples(setbackData + kSetbackHeader,
                                        setbackData + kSetbackHeader + 3 * nSetbacks);
      const int status = BuildSetbacks(setbackInput, nSetbacks, setbackLists, triples, &setbacks, error);
      if (status) return status;
    }
  }

  KrMRoundReport report;
  KrMOpenRoundReport(&report, bodies);

  const RoundCall call{namingOwner, nLists,    lists,   kinds,       radii,      nPoints,   nEndRadii, endRadii,
                       options,     warning,   namingId, version,    featureType, blendFaces, fixFlag,  spare};
  int code = 0, status = 0;
  // Once the report is open, every return has to go through here so that it gets closed. code
  // holds internal failures and comes back as TW_E_FAIL; a negative status is returned as it is.
  const auto finish = [&]() {
    // A round that fails by its rules reports its error code, one that fails inside its internal code.
    const int reported = code ? code : (status < 0 ? (*error ? *error : status) : 0);
    KrMCloseRoundReport(&report, *options, setbacks.Count(), setbacks.edges.data(), setbacks.ends.data(),
                        setbacks.distances.data(), reported);
    if (status < 0) return status;
    return code ? TW_E_FAIL : 0;
  };

  const int def = TW_get_mark_attribute_definition();
  if (!def) {
    code = kKrMRoundInternalFailure;
    return finish();
  }
  EdgeMarks marks(def);
  TAG_LIST variableEdges;
  // All edges are marked before the first group grows, since a group can only reach edges that
  // already carry a mark.
  for (int i = 0; i < nLists && !code; ++i)
    for (int t : lists[i].to_vector()) {
      if (!IsOfClass(t, QZ_CLASS_edge)) continue;
      code = marks.Mark(t);
      if (code) break;
      if (kinds[i] == kKrMRoundVariableList) variableEdges.add(t);
    }
  if (code) return finish();
  const int markedCount = marks.Marked().valid_count();

  std::vector<KrMRoundPointInput> pointRecords(static_cast<std::size_t>(std::max(nPoints, 0)));
  // Points are used only when each has a radius. This runs before the first partition mark is
  // made, so rolling back a group keeps the vertices imprinted here.
  if (variableEdges.valid_count() && nPoints && nPoints == nEndRadii) {
    code = KrMLocateVariableRadiusPoints(&variableEdges, nPoints, points, endRadii, pointRecords.data(), true);
    if (code) return finish();
    for (const KrMRoundPointInput &p : pointRecords)
      if (p.distance < 0 || p.distance > tw::kPointTolerance) {
        if (!*warning) *warning = kKrMRoundWarningPointOffEdges;
        break;
      }
  }

  QZ_tag_t partition = 0;
  code = QZ_ENTITY_ask_partition(entity, &partition);
  if (code) return finish();
  TAG_LIST pending = marks.Pending(bodies);
  QZ_tag_t mark = 0;
  int groups = 0, failedGroups = 0, handled = 0;
  while (pending.valid_count() > 0) {
    std::vector<int> group{pending.to_vector().front()};
    QZ_tag_t newMark = 0;
    code = QZ_PARTITION_make_pmark(partition, &newMark);
    if (code) break;
    // Only the newest partition mark is kept. The variable moves to it even when the old one
    // cannot be deleted, so the code after the loop still hands over or drops a live mark.
    if (mark && QZ_PMARK_delete(mark) != QZ_ERROR_no_errors) {
      mark = newMark;
      code = kKrMRoundInternalFailure;
      break;
    }
    mark = newMark;
    // Must follow the partition mark: the edge marks removed here then return on a rollback.
    code = GrowGroup(&group, def);
    if (code) break;
    ++groups;

    TAG_LIST withBlend, lastPlacement;
    bool groupFailed = false;
    for (std::size_t g = 0; g < group.size() && !groupFailed; ++g) {
      const int e = group[g];
      for (int i = 0; i < nLists && !groupFailed; ++i) {
        if (lists[i].valid_count() == 0 || lists[i].find(e) < 0) continue;
        if (kinds[i] == kKrMRoundConstantList) {
          TAG_LIST one;
          one.add(e);
          KrMReportConstantRound(&report, &one, radii[i], radii[i]);
          // A refused constant radius is only logged and still counts as handled; whether the
          // group fails is left to the completion.
          if (KrMSetConstantRadiusAttributes(TWWideString(), &one, radii[i], &withBlend, options) != 0)
            TWPrintMessage("Error: constant round attribute placement failed in %s: %d\n", kRoundSource, __LINE__);
          handled += 1;
          lastPlacement = one;
        } else if (kinds[i] == kKrMRoundVariableList && withBlend.find(e) < 0) {
          TAG_LIST edges, vertices;
          int placed = 0;
          // Without points and with one end radius per list, a list holding edges and a vertex
          // gets a linear radius from radii[i] to endRadii[i]. Otherwise the radius runs through
          // the located points. If neither form fits, the edge is left without a blend from this
          // list.
          if (nPoints == 0 && nLists == nEndRadii && KrMSplitEdgesAndVertices(&edges, &lists[i], &vertices)) {
            KrMReportConstantRound(&report, &lists[i], radii[i], endRadii[i]);
            placed = KrMRoundFunction(TWWideString(), &edges, &vertices, radii[i], endRadii[i], &withBlend, options,
                                      warning);
          } else if (nPoints == nEndRadii) {
            // Drops whatever the split above put in. The points then apply to the whole group
            // except edges that a constant list claims.
            edges.purge();
            for (int x : group)
              if (!InConstantList(call, x)) edges.add(x);
            KrMReportVariableRound(&report, pointRecords.data(), nPoints, &edges);
            placed = KrMSetVariableRadiusAttributes(TWWideString(), &edges, nPoints, pointRecords.data(), &withBlend,
                                                    options, warning, &projection);
          } else {
            continue;
          }
          constantOnly = false;
          handled += edges.valid_count();
          lastPlacement = edges;
          if (placed != 0) {
            // Adds the edges that were tried, so that the rollback below takes them all out of the
            // queue.
            withBlend.add(edges);
            TWPrintMessage("Error: variable round attribute placement failed in %s: %d\n", kRoundSource, __LINE__);
            groupFailed = true;
          }
        }
      }
    }

    if (!groupFailed) {
      std::vector<int> blendBodies;
      for (int x : withBlend.to_vector()) {
        const int b = KrMGetBodyFromEntity(x);
        if (std::find(blendBodies.begin(), blendBodies.end(), b) == blendBodies.end()) blendBodies.push_back(b);
      }
      // The completion takes one body. No blended edge at all, or edges on several bodies, ends
      // the whole round and not just this group.
      if (blendBodies.size() != 1) {
        status = TW_E_FAIL;
        break;
      }
      const int completed = KrMFixBlendsAndNameRoundFaces(
          namingOwner, &withBlend, blendBodies.front(), namingId, warning, setbacks.Count(), setbacks.edges.data(),
          setbacks.ends.data(), setbacks.distances.data(), version, featureType, constantOnly ? 1 : 0, blendFaces,
          fixFlag, spare, nullptr);
      groupFailed = completed != 0;
    }
    if (groupFailed) {
      // The rollback puts back the edge marks that growing the group removed. Only the edges that
      // were tried then lose theirs; the others stay pending and form a new group without them. If
      // a constant edge a is placed, b fails and c was not reached, a and b are given up and c is
      // tried in the next pass.
      code = TWPmarkGoto(mark, 0);
      if (code) break;
      ++failedGroups;
      int dropped = 0;
      for (const TAG_LIST *list : {&lastPlacement, &withBlend})
        for (int x : list->to_vector())
          if (HasMark(x, def)) {
            RemoveMark(x, def);
            ++dropped;
          }
      // A group that failed before any of its edges was tried is given up whole, so that the
      // round always moves on.
      if (!dropped)
        for (int x : group) RemoveMark(x, def);
    }
    // Asked anew from the kernel, because blending and rollback both change which edges still
    // carry a mark.
    pending = marks.Pending(bodies);
  }

  if (lastMark)
    *lastMark = mark;
  else if (mark)
    TWDropMark(mark);  // nobody could roll back to it

  // With one of three groups failed, the round succeeds with a partial warning. With all failed, a
  // pending warning makes it an error, and too few points moves from warning to error code. With
  // all failed and no warning, only newer versions fail. Otherwise newer versions warn when fewer
  // edges were handled than marked.
  if (!code && status == 0) {
    if (failedGroups > 0 && failedGroups < groups) {
      if (!*warning) *warning = kKrMRoundWarningPartial;
    } else if (groups > 0 && failedGroups == groups && *warning) {
      status = TW_E_FAIL;
      if (*warning == kKrMRoundWarningTooFewPoints) {
        *error = kKrMRoundErrorTooFewPoints;
        *warning = 0;
      }
    } else if (allFailFlag && groups > 0 && failedGroups == groups) {
      status = TW_E_FAIL;
      if (!*error) *error = kKrMRoundErrorFailed;
    } else if (partialFlag && handled < markedCount && !*warning) {
      *warning = kKrMRoundWarningPartial;
    }
  }
  return finish();
}

int TWRoundBRepFunction(int, int namingOwner, int nLists, TAG_LIST *lists, const double *kinds, const double *radii,
                        int nPoints, const TWPoint3 *points, int nEndRadii, const double *endRadii, int nSetbacks,
                        TAG_LIST *setbackLists, int nSetbackData, const double *setbackData, TAG_LIST *bodyEntities,
                        TAG_LIST *excludedVertices, char smooth, char cliff, char end, int fixFlag, int spare,
                        int *warning, int *error, int, int, int namingId, unsigned version) {
  RoundOptions options = KrMInitialRoundOptions();
  KrMSetRoundOverflowOptions(&options, smooth, cliff, end);
  if (version != 0) options.tolerance = tw::kKernelFitTolerance;
  // Starts at 0 because a call that fails early leaves it unwritten.
  int lastMark = 0;
  // Serves to find the partition; without a body list it is 0, which KrMApiRound rejects as
  // invalid input.
  const int entity = bodyEntities ? (*bodyEntities)[0] : 0;
  const int status = KrMApiRound(namingOwner, nLists, lists, kinds, radii, nPoints, points, nEndRadii, endRadii,
                                 &options, entity, error, warning, namingId, version, kFeatureRound, nSetbacks,
                                 setbackLists, nSetbackData, setbackData, excludedVertices, nullptr, &fixFlag, &spare,
                                 &lastMark);
  TWDropMark(lastMark);  // this entry hands the mark to nobody
  if (status < 0) TWPrintMessage("TWRoundBRepFunction: Failed in KrMApiRound.\n");
  return status;
}
