// The toolkit's state and the entry guard its calls share.
#pragma once

#include <qz/qz.h>

#include <array>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "grl/grl.h"

namespace grlx {

using GRL::ResultType;

// Where an edge of a feature's topology stood when the feature last took the model as pristine.
struct EdgeRecord {
  std::array<double, 3> start{};
  std::array<double, 3> end{};
};

struct Plate {
  int identifier = 0;
  int body = 0;
  std::vector<int> layer1, layer2, thicknessFaces;
  double thickness = 0.0;
};

struct Feature {
  GRL::FeatureType type = GRL::kFeatureType4;
  int identifier = 0;
  int body = 0;
  std::vector<int> topols, labels;
  std::vector<GRL::FeatureLabelVariationalType> types;  // empty, or one per topology
  std::vector<int> unders, underLabels;
  int underValue = 0;
  bool thicknessDependent = false;
  // Per topology, the edges it had then (an edge topology is its own) with their ends.
  std::map<int, std::map<int, EdgeRecord>> pristine;
};

struct Reference {
  int entity = 0;
  int instance = 0;
};

struct Relation {
  GRL::RelationType type = 0;
  std::vector<int> references;
  std::map<int, std::pair<GRL::RelationSubtype, bool>> subtypes;
  double value = 0.0;
};

struct Instance {
  int body = 0;
  std::array<double, 16> transform{};
};

struct MakeFeatureOptions {
  GRL::FeatureType type = GRL::kFeatureType4;
  std::vector<int> unders, underLabels;
  int underValue = 0;
  std::vector<int> variationalLabels;
  std::vector<GRL::FeatureLabelVariationalType> variationalTypes;
};
struct SetUndersOptions {
  std::vector<int> deleteUnders, deleteLabels, newUnders, newLabels;
};
struct OptionSet {
  enum Kind { kPlate, kMakeFeature, kSetUnders, kRestoreTopols, kOffset } kind = kPlate;
  MakeFeatureOptions makeFeature;
  SetUndersOptions setUnders;
  std::vector<int> nonBoundaryEdges;
  double maxDeviation = 0.0;
};

struct FindOptions {
  std::map<GRL::FindRelationType, std::map<std::pair<int, int>, int>> pairs;  // pair -> option value
  bool symmetryMatchExact = false;
  std::vector<int> principalPlanes, symmetryPlanes, coPlaxisReferences;
  GRL::OrthoLockingMode orthoLockingMode = 0;
  bool similarGeometryMatchAxes = false;
};

// Everything a mark brings back. Maps are keyed by handle, so their order is creation order.
struct State {
  double tolerance = 1e-6;
  std::map<int, Plate> plates;
  std::map<int, Feature> features;
  std::map<int, Reference> references;
  std::map<int, Relation> relations;
  std::map<int, Instance> instances;
  std::vector<int> selections;
  std::vector<int> found;
  std::set<int> foundOnly;  // relations that came from a search, not from CreateRelation
  std::map<int, OptionSet> optionSets;
  FindOptions find;
  std::map<int, std::vector<std::pair<int, int>>> mappings;  // mapping data -> (plane, face)
  GRL::FeatureProcedureCallback procedure;
};

struct Mark {
  QZ_tag_t pmark = 0;
  State state;
};

struct Interaction {
  int type = 0;
  State state;
  std::map<int, Mark> marks;
};

int NewHandle();
Interaction *FindInteraction(int handle);
std::map<int, Interaction> &Interactions();

// Runs a call: an armed test failure, exceptions turned into kResultInternal, the result
// written. body returns the result code and fills the value.
ResultType Run(const char *name, ResultType *result, const std::function<ResultType()> &body);
// A call on an interaction: kResultBadHandle when there is none of that handle.
template <class F>
ResultType RunOn(const char *name, int interaction, ResultType *result, F &&body) {
  return Run(name, result, [&]() -> ResultType {
    Interaction *it = FindInteraction(interaction);
    return it ? body(*it, it->state) : GRL::kResultBadHandle;
  });
}

// A call that answers a value: none unless the call succeeds.
template <class T, class F>
T Value(const char *name, int interaction, ResultType *result, T none, F &&body) {
  T value = none;
  const ResultType r = RunOn(name, interaction, result, [&](Interaction &it, State &st) { return body(it, st, value); });
  return r ? none : value;
}

// A new option set of the kind in the interaction, and an option set of the kind (null when the
// handle names none).
int CreateOptionSet(const char *name, int interaction, ResultType *result, OptionSet::Kind kind);
OptionSet *FindOptionSet(State &st, int options, OptionSet::Kind kind);

// 0 when the find type takes the pair of geometry types, kResultPairRefused when it does not,
// kResultBadArgument for a value no type has.
ResultType TakesFindPair(GRL::FindRelationType type, GRL::FindGeometryType first, GRL::FindGeometryType second);

// ---- kernel helpers ----
bool IsClass(int tag, QZ_class_t klass);
bool IsTopology(int tag);
// The body of a face, edge or vertex (0 when it has none or is dead).
int BodyOfTopology(int tag);
// The edges of a topology (a face's edges, an edge itself, a vertex's edges) with their ends.
bool RecordEdges(int topol, std::map<int, EdgeRecord> *edges);
std::vector<int> ToVector(const GRL::Array<int> &array);
void Fill(GRL::Array<int> &array, const std::vector<int> &values);
bool HasDuplicates(std::vector<int> values);
void TakeFacesOutOfPlates(State &state, const std::set<int> &faces);

}  // namespace grlx
