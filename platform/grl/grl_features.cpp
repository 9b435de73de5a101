// Procedural features: making, reading and editing them, their dependencies through unders,
// cycles, and whether the model still matches them.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "grl/grl.h"
#include "grl/grl_state.h"

namespace GRL {

using namespace grlx;

namespace {

// Points closer than this are one point when a feature compares the model with its record.
constexpr double kSamePoint = 1e-8;

// The pointer leads into the interaction's own table, so it is good only while that feature stays
// there. Callers turn a null into kResultBadHandle.
Feature *FindFeature(State &st, int feature) {
  auto it = st.features.find(feature);
  return it == st.features.end() ? nullptr : &it->second;
}

// A tag the kernel cannot answer for counts as dead, so an error never lets an entity through.
bool Alive(int tag) {
  QZ_logical_t alive = QZ_LOGICAL_false;
  return QZ_ENTITY_is(tag, &alive) == QZ_ERROR_no_errors && alive;
}

// Unders and labels are paired by index, hence the equal lengths. Two empty lists pass, and the
// same under may appear twice, for instance under two labels. An under needs only to be a live
// entity; it does not have to be topology or to lie on the feature's body.
ResultType CheckUnders(const std::vector<int> &unders, const std::vector<int> &labels) {
  if (unders.size() != labels.size()) return kResultBadArgument;
  for (int u : unders)
    if (!Alive(u)) return kResultBadArgument;
  return kResultOk;
}

// Takes the model as it now stands as the feature's pristine state.
ResultType Record(Feature &f) {
  // Old entries must go first, because the record is keyed by topology and the feature's
  // topologies may have been replaced. A kernel failure leaves the record partly filled, which is
  // why MakeFeature and FeatureRestoreTopols record into a local feature and store it only on
  // success.
  f.pristine.clear();
  for (int t : f.topols)
    if (!RecordEdges(t, &f.pristine[t])) return kResultKernelFailure;
  return kResultOk;
}

// Measures straight-line distance, with the limit itself still counting as the same point. Points
// 3e-9 apart in x and 4e-9 apart in y are 5e-9 apart and so match.
bool SamePoint(const std::array<double, 3> &a, const std::array<double, 3> &b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) <= kSamePoint;
}

// Ends are compared in order, so an edge whose start and end have traded places counts as changed.
// The course of the curve between its ends takes no part.
bool SameEdge(const EdgeRecord &a, const EdgeRecord &b) { return SamePoint(a.start, b.start) && SamePoint(a.end, b.end); }

// Features whose unders hold one of the feature's topologies: the edges of the dependency graph.
std::vector<int> Dependents(const State &st, int feature) {
  // Links run from a feature to those resting on it, one step only. The handle must be in the
  // table, since at() throws on an unknown one; callers check it or take it from the table itself.
  std::vector<int> out;
  const Feature &f = st.features.at(feature);
  for (const auto &[handle, g] : st.features) {
    // A feature resting on its own topology is left out here and picked up by DependsOnItself
    // instead.
    if (handle == feature) continue;
    for (int u : g.unders)
      if (std::find(f.topols.begin(), f.topols.end(), u) != f.topols.end()) {
        // One matching under is enough; leaving the inner loop keeps a feature with several
        // matching unders from being listed twice.
        out.push_back(handle);
        break;
      }
  }
  return out;
}

// Finds the one-feature loop that Dependents skips, so Cycles can still report it.
bool DependsOnItself(const Feature &f) {
  for (int u : f.unders)
    if (std::find(f.topols.begin(), f.topols.end(), u) != f.topols.end()) return true;
  return false;
}

// The strongly connected pieces of the dependency graph among the given features that form a
// cycle (two or more features, or one that depends on itself), each in ascending order.
std::vector<std::vector<int>> Cycles(const State &st, const std::vector<int> &features) {
  std::map<int, std::vector<int>> next;
  // Dependents outside the given features are dropped, so a loop that closes only through such a
  // feature is not reported.
  const std::set<int> among(features.begin(), features.end());
  for (int f : features)
    for (int d : Dependents(st, f))
      if (among.count(d)) next[f].push_back(d);
  // Tarjan's algorithm.
  std::map<int, int> index, low;
  // The stack holds visited features not yet given to a piece, and onStack mirrors it for quick
  // lookup. The two must be pushed and popped together.
  std::vector<int> stack;
  std::set<int> onStack;
  std::vector<std::vector<int>> out;
  int counter = 0;
  // A std::function is used because the lambda calls itself. The recursion goes as deep as the
  // longest chain of dependents it follows.
  std::function<void(int)> visit = [&](int v) {
    // index is the order of first visit; low is the earliest index known to be reachable within
    // the open piece. For 10 -> 20 -> 30 -> 10 the indices are 0, 1, 2. Feature 30 meets 10 on the
    // stack and gets low 0, which passes back to 20 and 10. Only 10 then has low equal to index,
    // so it closes the piece {10, 20, 30}.
    index[v] = low[v] = counter++;
    stack.push_back(v);
    onStack.insert(v);
    // The lookup adds an empty list for a feature without dependents. The recursion may add more
    // lists during this loop, which is sound because inserting into a std::map does not move its
    // existing elements.
    for (int w : next[v]) {
      if (!index.count(w)) {
        visit(w);
        low[v] = std::min(low[v], low[w]);
      } else if (onStack.count(w)) {
        // A visited feature that has left the stack belongs to a finished piece. Taking its index
        // too would wrongly join this feature to that piece.
        low[v] = std::min(low[v], index[w]);
      }
    }
    // An earlier feature is reachable from v, so v stays on the stack for that feature to collect.
    if (low[v] != index[v]) return;
    std::vector<int> piece;
    int w = 0;
    // Everything above v on the stack belongs to v's piece, so the popping ends with v itself.
    do {
      w = stack.back();
      stack.pop_back();
      onStack.erase(w);
      piece.push_back(w);
    } while (w != v);
    std::sort(piece.begin(), piece.end());
    // Every feature lands in some piece, mostly alone when there are no loops; a lone one counts
    // as a cycle only if it rests on itself.
    if (piece.size() > 1 || DependsOnItself(st.features.at(v))) out.push_back(piece);
  };
  // The graph may fall into unconnected parts, so one starting feature does not reach them all.
  for (int f : features)
    if (!index.count(f)) visit(f);
  // Each piece is already sorted, so this orders the pieces by their lowest handle, whatever order
  // the search closed them in.
  std::sort(out.begin(), out.end());
  return out;
}

// The flat list is the union of all cycles in ascending order, not the cycles laid end to end:
// {10, 40} and {20, 30} give 10, 20, 30, 40. Both outputs lose their earlier content, so no cycles
// means two empty arrays.
void FillCycles(const std::vector<std::vector<int>> &cycles, Array<int> &features, Array<Array<int>> &out) {
  features.RemoveAll();
  out.RemoveAll();
  std::set<int> all;
  for (const auto &c : cycles) {
    Array<int> a;
    for (int f : c) {
      a.Add(f);
      all.insert(f);
    }
    out.Add(a);
  }
  for (int f : all) features.Add(f);
}

}  // namespace

// The setters below and MakeFeature look the handle up with this same kind, so the kinds have to
// stay in step.
int CreateMakeFeatureOptions(int interaction, ResultType *result) {
  return CreateOptionSet(__func__, interaction, result, OptionSet::kMakeFeature);
}

void MakeFeatureOptionsSetType(int interaction, int options, FeatureType type, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    OptionSet *o = FindOptionSet(st, options, OptionSet::kMakeFeature);
    if (!o) return kResultBadHandle;
    // This is where the type is restricted; MakeFeature copies it from the options without looking
    // again.
    if (type != kFeatureType4 && type != kFeatureType5) return kResultBadArgument;
    o->makeFeature.type = type;
    return kResultOk;
  });
}

void MakeFeatureOptionsSetUnders(int interaction, int options, Array<int> unders, Array<int> labels, int underValue,
                                 ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    OptionSet *o = FindOptionSet(st, options, OptionSet::kMakeFeature);
    if (!o) return kResultBadHandle;
    std::vector<int> u = ToVector(unders), l = ToVector(labels);
    // Success is the zero result, so a non-zero r is a failure to hand on. Nothing has been stored
    // by then, and the options keep their earlier unders.
    if (ResultType r = CheckUnders(u, l)) return r;
    o->makeFeature.unders = u;
    o->makeFeature.underLabels = l;
    o->makeFeature.underValue = underValue;
    return kResultOk;
  });
}

void MakeFeatureOptionsSetVariationalLabels(int interaction, int options, Array<int> labels,
                                            Array<FeatureLabelVariationalType> types, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    OptionSet *o = FindOptionSet(st, options, OptionSet::kMakeFeature);
    if (!o) return kResultBadHandle;
    // Labels and types are paired by index. Whether the labels occur on the feature can be told
    // only in MakeFeature, where its own labels are known.
    if (labels.GetSize() != types.GetSize()) return kResultBadArgument;
    o->makeFeature.variationalLabels = ToVector(labels);
    o->makeFeature.variationalTypes.clear();
    for (int i = 0; i < types.GetSize(); ++i) o->makeFeature.variationalTypes.push_back(types[i]);
    return kResultOk;
  });
}

// Builds the feature in a local and puts it in the table last, so a refused argument or a failed
// record leaves no half-made feature behind.
int MakeFeature(int interaction, Array<int> topols, Array<int> labels, int count, int identifier, int options,
                ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    // An options handle of 0 means the defaults. Otherwise the set is copied and left unchanged,
    // so it can serve for further features.
    MakeFeatureOptions o;
    if (options) {
      const OptionSet *set = FindOptionSet(st, options, OptionSet::kMakeFeature);
      if (!set) return kResultBadHandle;
      o = set->makeFeature;
    }
    Feature f;
    f.type = o.type;
    f.identifier = identifier;
    f.topols = ToVector(topols);
    f.labels = ToVector(labels);
    // The count must agree with both arrays and be at least 1. Topologies must be distinct, but
    // labels may repeat, so one label can stand for several topologies.
    if (count < 1 || count != topols.GetSize() || count != labels.GetSize() || HasDuplicates(f.topols))
      return kResultBadArgument;
    for (int t : f.topols) {
      if (!IsTopology(t)) return kResultBadArgument;
      // The first topology fixes the feature's body and the others must share it. Topology without
      // a body is refused.
      const int b = BodyOfTopology(t);
      if (!b || (f.body && b != f.body)) return kResultBadArgument;
      f.body = b;
    }
    // Checked again although the setter did so, because an under may have been deleted since the
    // options were filled.
    if (ResultType r = CheckUnders(o.unders, o.underLabels)) return r;
    f.unders = o.unders;
    f.underLabels = o.underLabels;
    f.underValue = o.underValue;
    // Without variational labels the types stay empty; with them there is one type for each
    // topology, kVariationalNone where nothing was given.
    if (!o.variationalLabels.empty()) {
      f.types.assign(f.topols.size(), kVariationalNone);
      for (size_t i = 0; i < o.variationalLabels.size(); ++i) {
        auto at = std::find(f.labels.begin(), f.labels.end(), o.variationalLabels[i]);
        // A label that none of the feature's topologies carries fails the whole call.
        if (at == f.labels.end()) return kResultBadArgument;
        // The type goes to every topology with the label: labels {1, 2, 1} and a type for label 1
        // set the first and third entries and leave the second at kVariationalNone. If a label is
        // given twice, the later type wins.
        for (size_t k = 0; k < f.labels.size(); ++k)
          if (f.labels[k] == o.variationalLabels[i]) f.types[k] = o.variationalTypes[i];
      }
    }
    if (ResultType r = Record(f)) return r;
    value = NewHandle();
    st.features[value] = std::move(f);
    return kResultOk;
  });
}

void FeatureDelete(int interaction, int feature, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    // erase returns the number removed, so 0 means the handle was unknown. Only the record goes;
    // no kernel call is made, and the model keeps its topology.
    return st.features.erase(feature) ? kResultOk : kResultBadHandle;
  });
}

int GetBody(int interaction, int feature, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    const Feature *f = FindFeature(st, feature);
    if (!f) return kResultBadHandle;
    value = f->body;
    return kResultOk;
  });
}

FeatureType FeatureGetType(int interaction, int feature, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    const Feature *f = FindFeature(st, feature);
    if (!f) return kResultBadHandle;
    value = f->type;
    return kResultOk;
  });
}

int FeatureGetIdentifier(int interaction, int feature, ResultType *result) {
  return Value(__func__, interaction, result, 0, [&](Interaction &, State &st, int &value) -> ResultType {
    const Feature *f = FindFeature(st, feature);
    if (!f) return kResultBadHandle;
    value = f->identifier;
    return kResultOk;
  });
}

void FeatureSetIdentifier(int interaction, int feature, int identifier, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    Feature *f = FindFeature(st, feature);
    if (!f) return kResultBadHandle;
    f->identifier = identifier;
    return kResultOk;
  });
}

// The two arrays match by index, in the order the topologies were given to MakeFeature.
// FeatureRestoreTopols puts new ones in the old places, so labels keep their positions.
void FeatureGetTopols(int interaction, int feature, Array<int> &topols, Array<int> &labels, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    const Feature *f = FindFeature(st, feature);
    if (!f) return kResultBadHandle;
    Fill(topols, f->topols);
    Fill(labels, f->labels);
    return kResultOk;
  });
}

void FeatureGetTopols2(int interaction, int feature, Array<int> &topols, Array<int> &labels,
                       Array<FeatureLabelVariationalType> &types, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    const Feature *f = FindFeature(st, feature);
    if (!f) return kResultBadHandle;
    Fill(topols, f->topols);
    Fill(labels, f->labels);
    // This array is empty for a feature made without variational labels, so callers must not
    // assume it is as long as topols.
    types.RemoveAll();
    for (FeatureLabelVariationalType t : f->types) types.Add(t);
    return kResultOk;
  });
}

void FeatureGetUnders(int interaction, int feature, Array<int> &unders, Array<int> &labels, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    const Feature *f = FindFeature(st, feature);
    if (!f) return kResultBadHandle;
    Fill(unders, f->unders);
    Fill(labels, f->underLabels);
    return kResultOk;
  });
}

// The second count is the stored underValue, as last set through MakeFeature or FeatureSetUnders.
// It is not worked out from the list of unders and need not equal its length.
void FeatureGetCanonicalCounts(int interaction, int feature, int *count1, int *count2, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    const Feature *f = FindFeature(st, feature);
    if (!f) return kResultBadHandle;
    if (!count1 || !count2) return kResultBadArgument;
    *count1 = static_cast<int>(f->topols.size());
    *count2 = f->underValue;
    return kResultOk;
  });
}

void BodyFindFeatures(int interaction, int body, int identifier, Array<int> &features, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    if (!IsClass(body, QZ_CLASS_body)) return kResultBadArgument;
    features.RemoveAll();
    // Identifier 0 matches every feature of the body, so features whose own identifier is 0 cannot
    // be singled out this way.
    for (const auto &[handle, f] : st.features)
      if (f.body == body && (identifier == 0 || f.identifier == identifier)) features.Add(handle);
    return kResultOk;
  });
}

void TopolGetFeatures(int interaction, int topol, Array<int> &features, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    if (!IsTopology(topol)) return kResultBadArgument;
    // Cleared only once the argument has passed, so a refused call leaves the caller's array
    // alone.
    features.RemoveAll();
    for (const auto &[handle, f] : st.features)
      if (std::find(f.topols.begin(), f.topols.end(), topol) != f.topols.end()) features.Add(handle);
    return kResultOk;
  });
}

void FeatureGetDependentFeatures(int interaction, int feature, Array<int> &features, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    if (!FindFeature(st, feature)) return kResultBadHandle;
    // Gives direct dependents only. To follow a chain, call again for each feature returned.
    Fill(features, Dependents(st, feature));
    return kResultOk;
  });
}

// Looks for the entity itself among the unders, so asking for a body does not find features that
// rest on its faces. Any live entity is accepted, as it is for unders.
void EntityGetDependentFeatures(int interaction, int entity, Array<int> &features, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    if (!Alive(entity)) return kResultBadArgument;
    features.RemoveAll();
    for (const auto &[handle, f] : st.features)
      if (std::find(f.unders.begin(), f.unders.end(), entity) != f.unders.end()) features.Add(handle);
    return kResultOk;
  });
}

void BodyFindFeatureCycle(int interaction, int body, Array<int> &features, Array<Array<int>> &cycles,
                          ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    if (!IsClass(body, QZ_CLASS_body)) return kResultBadArgument;
    std::vector<int> ofBody;
    // Only features of this body are searched, so a loop running through another body's features
    // does not show up here.
    for (const auto &[handle, f] : st.features)
      if (f.body == body) ofBody.push_back(handle);
    FillCycles(Cycles(st, ofBody), features, cycles);
    return kResultOk;
  });
}

void FeatureFindCycle(int interaction, int feature, Array<int> &features, Array<Array<int>> &cycles,
                      ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    const Feature *f = FindFeature(st, feature);
    if (!f) return kResultBadHandle;
    std::vector<int> ofBody;
    for (const auto &[handle, g] : st.features)
      if (g.body == f->body) ofBody.push_back(handle);
    // The search has to cover the body's features, since a cycle involves others besides this one.
    // The pieces do not overlap, so at most one holds the feature; both outputs are empty if none
    // does.
    std::vector<std::vector<int>> mine;
    for (auto &c : Cycles(st, ofBody))
      if (std::find(c.begin(), c.end(), feature) != c.end()) mine.push_back(c);
    FillCycles(mine, features, cycles);
    return kResultOk;
  });
}

int CreateFeatureSetUndersOptions(int interaction, ResultType *result) {
  return CreateOptionSet(__func__, interaction, result, OptionSet::kSetUnders);
}

void FeatureSetUndersOptionsSetDeleteUnders(int interaction, int options, Array<int> unders, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    OptionSet *o = FindOptionSet(st, options, OptionSet::kSetUnders);
    if (!o) return kResultBadHandle;
    // Repeated calls add to the list, unlike the new unders, which are replaced. The entities are
    // not checked for being alive, so an under that has since been deleted can still be named for
    // removal.
    for (int u : ToVector(unders)) o->setUnders.deleteUnders.push_back(u);
    return kResultOk;
  });
}

void FeatureSetUndersOptionsSetDeleteLabels(int interaction, int options, Array<int> labels, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    OptionSet *o = FindOptionSet(st, options, OptionSet::kSetUnders);
    if (!o) return kResultBadHandle;
    // Adds to the list as well. A label removes every under that carries it, and one that matches
    // nothing is passed over by FeatureSetUnders.
    for (int l : ToVector(labels)) o->setUnders.deleteLabels.push_back(l);
    return kResultOk;
  });
}

void FeatureSetUndersOptionsSetNewUnders(int interaction, int options, Array<int> unders, Array<int> labels,
                                         ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    OptionSet *o = FindOptionSet(st, options, OptionSet::kSetUnders);
    if (!o) return kResultBadHandle;
    std::vector<int> u = ToVector(unders), l = ToVector(labels);
    if (ResultType r = CheckUnders(u, l)) return r;
    // Replaces the new unders of an earlier call, and only after both lists have passed the check.
    o->setUnders.newUnders = u;
    o->setUnders.newLabels = l;
    return kResultOk;
  });
}

void FeatureSetUnders(int interaction, int feature, int underValue, int options, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    Feature *f = FindFeature(st, feature);
    if (!f) return kResultBadHandle;
    // With options 0 all the lists are empty, so the unders stay as they are and only underValue
    // changes.
    SetUndersOptions o;
    if (options) {
      const OptionSet *set = FindOptionSet(st, options, OptionSet::kSetUnders);
      if (!set) return kResultBadHandle;
      o = set->setUnders;
    }
    if (ResultType r = CheckUnders(o.newUnders, o.newLabels)) return r;
    std::vector<int> unders, labels;
    for (size_t i = 0; i < f->unders.size(); ++i) {
      // An under goes if either its entity or its label is named. The surviving unders and labels
      // are copied side by side to keep their pairing by index.
      const bool byUnder = std::find(o.deleteUnders.begin(), o.deleteUnders.end(), f->unders[i]) != o.deleteUnders.end();
      const bool byLabel =
          std::find(o.deleteLabels.begin(), o.deleteLabels.end(), f->underLabels[i]) != o.deleteLabels.end();
      if (byUnder || byLabel) continue;
      unders.push_back(f->unders[i]);
      labels.push_back(f->underLabels[i]);
    }
    // Appending after the removal lets one call relabel an under. Unders {7, 8} with labels {1,
    // 2}, deleting 7 and adding 7 with label 3, become {8, 7} with labels {2, 3}.
    unders.insert(unders.end(), o.newUnders.begin(), o.newUnders.end());
    labels.insert(labels.end(), o.newLabels.begin(), o.newLabels.end());
    f->unders = unders;
    f->underLabels = labels;
    f->underValue = underValue;
    return kResultOk;
  });
}

int CreateFeatureRestoreTopolsOptions(int interaction, ResultType *result) {
  return CreateOptionSet(__func__, interaction, result, OptionSet::kRestoreTopols);
}

void FeatureRestoreTopolsOptionsSetNonBoundaryEdges(int interaction, int options, Array<int> edges,
                                                    ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    OptionSet *o = FindOptionSet(st, options, OptionSet::kRestoreTopols);
    if (!o) return kResultBadHandle;
    std::vector<int> e = ToVector(edges);
    // All edges are checked before any is stored, so a refused list leaves the earlier one in
    // place.
    for (int edge : e)
      if (!IsClass(edge, QZ_CLASS_edge)) return kResultBadArgument;
    o->nonBoundaryEdges = e;
    return kResultOk;
  });
}

void FeatureRestoreTopols(int interaction, int feature, Array<int> oldTopols, Array<int> newTopols, int options,
                          ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    Feature *f = FindFeature(st, feature);
    if (!f) return kResultBadHandle;
    if (options && !FindOptionSet(st, options, OptionSet::kRestoreTopols)) return kResultBadHandle;
    std::vector<int> olds = ToVector(oldTopols), news = ToVector(newTopols);
    if (olds.size() != news.size() || HasDuplicates(olds)) return kResultBadArgument;
    // The changes are made on a copy, so an error at any later step leaves the stored feature and
    // its record as they were.
    Feature g = *f;
    for (size_t i = 0; i < olds.size(); ++i) {
      auto at = std::find(g.topols.begin(), g.topols.end(), olds[i]);
      if (at == g.topols.end() || !IsTopology(news[i]) || BodyOfTopology(news[i]) != g.body) return kResultBadArgument;
      *at = news[i];
    }
    // A new topology may be one the feature already holds in another place, which the check on the
    // old list cannot show.
    if (HasDuplicates(g.topols)) return kResultBadArgument;
    // The record is keyed by topology, so it has to be taken again for the new ones. From here on
    // FeatureIsPristine compares against the model as it stands now.
    if (ResultType r = Record(g)) return r;
    *f = std::move(g);
    return kResultOk;
  });
}

void FeatureSetIsThicknessDependent(int interaction, int feature, bool dependent, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    Feature *f = FindFeature(st, feature);
    if (!f) return kResultBadHandle;
    f->thicknessDependent = dependent;
    return kResultOk;
  });
}

bool FeatureIsThicknessDependent(int interaction, int feature, ResultType *result) {
  return Value(__func__, interaction, result, false, [&](Interaction &, State &st, bool &value) -> ResultType {
    const Feature *f = FindFeature(st, feature);
    if (!f) return kResultBadHandle;
    value = f->thicknessDependent;
    return kResultOk;
  });
}

// Compares each recorded topology's edges with those it has now. If the record held edges 1, 2 and
// 3, and since then 2 has moved, 3 has been deleted and 4 has appeared, the answer is false and
// edges is {2, 4}.
bool FeatureIsPristine(int interaction, int feature, Array<int> &edges, ResultType *result) {
  return Value(__func__, interaction, result, false, [&](Interaction &, State &st, bool &value) -> ResultType {
    const Feature *f = FindFeature(st, feature);
    if (!f) return kResultBadHandle;
    // A set, because two faces of the feature can share an edge that should be reported once.
    std::set<int> concerned;
    bool pristine = true;
    for (const auto &[topol, before] : f->pristine) {
      std::map<int, EdgeRecord> now;
      // Topology that is gone or now belongs to another body is not read. Its current edges stay
      // empty, so all its recorded edges fail the comparison below.
      const bool alive = IsTopology(topol) && BodyOfTopology(topol) == f->body;
      if (alive && !RecordEdges(topol, &now)) return kResultKernelFailure;
      // Needed on its own, since topology recorded without edges would otherwise vanish unnoticed.
      if (!alive) pristine = false;
      for (const auto &[edge, was] : before) {
        auto it = now.find(edge);
        if (it != now.end() && SameEdge(it->second, was)) continue;
        pristine = false;
        // A deleted edge makes the answer false but is not listed, as its tag no longer names an
        // edge. The answer can therefore be false with an empty list.
        if (IsClass(edge, QZ_CLASS_edge)) concerned.insert(edge);  // moved, or left behind
      }
      for (const auto &[edge, is] : now)
        if (!before.count(edge)) {
          pristine = false;
          concerned.insert(edge);  // new
        }
    }
    // Written only after every topology has been read, so a kernel failure leaves the caller's
    // array untouched.
    edges.RemoveAll();
    for (int e : concerned) edges.Add(e);
    value = pristine;
    return kResultOk;
  });
}

FeatureProcedureCallback GetFeatureProcedureCallback(int interaction, ResultType *result) {
  return Value(__func__, interaction, result, FeatureProcedureCallback{},
               [&](Interaction &, State &st, FeatureProcedureCallback &value) -> ResultType {
                 value = st.procedure;
                 return kResultOk;
               });
}

void SetFeatureProcedureCallback(int interaction, FeatureProcedureCallback callback, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    // Replaces the earlier callback. One without a function makes EditFeature return
    // kResultNotAvailable.
    st.procedure = callback;
    return kResultOk;
  });
}

void EditFeature(int interaction, int feature, ResultType *result) {
  RunOn(__func__, interaction, result, [&](Interaction &, State &st) -> ResultType {
    if (!FindFeature(st, feature)) return kResultBadHandle;
    // Copied because the procedure may itself set another callback while it runs.
    const FeatureProcedureCallback procedure = st.procedure;
    if (!procedure.function) return kResultNotAvailable;
    // A non-zero result from the procedure goes to the caller as it is, and the feature keeps its
    // earlier record.
    if (ResultType r = procedure.function(interaction, feature, procedure.data)) return r;
    // The procedure may have changed the interaction; look the feature up again.
    Interaction *again = FindInteraction(interaction);
    // From here st may refer to an interaction that no longer exists, so only the state just
    // looked up is used. An interaction or feature the procedure deleted ends as kResultBadHandle.
    Feature *f = again ? FindFeature(again->state, feature) : nullptr;
    // Recording again makes the procedure's own edits the new pristine state; otherwise
    // FeatureIsPristine would report them as changes.
    return f ? Record(*f) : kResultBadHandle;
  });
}

}  // namespace GRL
