/*
 * Wraps the modelling toolkit's feature calls: making, editing, deleting, querying, and swapping
 * unders or topologies. The usual path checks required handles, clears the outputs, calls GRL with
 * a result variable, and fills the caller's outputs from local arrays once that result is zero.
 * Failures leave either through TW_GRL_CHECKED or as the bare result, so callers see a code either
 * way. MakeFeature, FeatureResetUnders and IsPFTopolAndRVTopol work inside a TWGRLFrame, and once
 * it is opened each of their exits must go through Close. The larger queries are built from the
 * small ones, and remaking a feature reads the old one and hands its data to a second function.
 */
#include "relations/grl_features.h"

#include <qz/qz.h>

#include <algorithm>
#include <set>

#include "base/kernel_array.h"
#include "relations/grl_modelling.h"

namespace {

// Appends without emptying the list, so callers purge it first when they want a replacement.
void ToList(const GRL::Array<int> &array, TAG_LIST *list) {
  for (int i = 0; i < array.GetSize(); ++i) list->add(array[i]);
}

}  // namespace

// Makes the feature in three stages: argument checks, a frame with the modelling tolerance set,
// then an options object filled step by step and handed to the toolkit. count goes to the toolkit
// as given and is separate from topologyCount, which only sizes the two input arrays.
int TW_GRL_MakeFeature(int topologyCount, const int *topologies, const int *labels, int count, int underCount,
                       const int *unders, const int *underLabels, int underValue, GRL::Array<int> variationalLabels,
                       GRL::Array<GRL::FeatureLabelVariationalType> variationalTypes, int identifier, int interaction,
                       int *feature, bool type5) {
  // Zeroed before the checks, so a caller sees no handle after any failure.
  if (feature) *feature = 0;
  // A failure the kernel reported before this call must not be read as one of this call's.
  if (const int channel = GRL::GetReportChannel())
    QZ_REPORT_clear(channel);  // an unknown channel leaves nothing to clear
  if (!topologyCount || !topologies || !labels || !count || !identifier) return TW_GRL_MISSING();
  // Unders are optional, but once there are some, their labels and a non-zero underValue are
  // required too.
  if (underCount > 0 && (!unders || !underLabels || !underValue)) return TW_GRL_MISSING();
  TWGRLFrame frame(__FILE__, __func__, TWGRLFrame::Make::kDirect);
  // Open gets the address because it may supply an interaction when none was given. Everything
  // below must use the value as it stands after this call.
  if (int r = frame.Open(&interaction, __LINE__)) return frame.Close(r);
  // Use this for every exit after Open, since it restores the tolerance before the frame closes. A
  // plain frame.Close would leave the tolerance set for these topologies in force.
  const auto finish = [&](int r) {
    // Every exit leaves the interaction at the default tolerance, the caller's included.
    (void)TW_GRL_SetModellingTolerance(interaction, TW_GRL_DEFAULT_TOLERANCE);  // the answer stays r
    return frame.Close(r);
  };
  // Must come before the feature is made, which relies on the tolerance of the bodies concerned. A
  // failure here also goes through finish, as the tolerance may already have changed.
  if (int r = TWGRLSetGRLModellingTolerance(interaction, topologyCount, topologies)) return finish(r);
  const GRL::Array<int> topols = TWGRLArrayOf(topologies, topologyCount);
  const GRL::Array<int> topolLabels = TWGRLArrayOf(labels, topologyCount);
  GRL::Array<int> underArray, underLabelArray;
  if (underCount > 0) {
    underArray = TWGRLArrayOf(unders, underCount);
    underLabelArray = TWGRLArrayOf(underLabels, underCount);
  }
  // One result variable serves all the toolkit calls below. It is tested after each because the
  // next step needs the options handle or setting from the one before.
  GRL::ResultType r = GRL::kResultOk;
  const int options = GRL::CreateMakeFeatureOptions(interaction, &r);
  if (r) return finish(TW_GRL_CHECKED(r));
  if (underCount > 0) {
    GRL::MakeFeatureOptionsSetUnders(interaction, options, underArray, underLabelArray, underValue, &r);
    if (r) return finish(TW_GRL_CHECKED(r));
  }
  GRL::MakeFeatureOptionsSetType(interaction, options, type5 ? GRL::kFeatureType5 : GRL::kFeatureType4, &r);
  if (r) return finish(TW_GRL_CHECKED(r));
  // The types decide whether this option is set; variational labels passed without types are
  // ignored.
  if (variationalTypes.GetSize() > 0) {
    GRL::MakeFeatureOptionsSetVariationalLabels(interaction, options, variationalLabels, variationalTypes, &r);
    if (r) return finish(TW_GRL_CHECKED(r));
  }
  const int made = GRL::MakeFeature(interaction, topols, topolLabels, count, identifier, options, &r);
  if (r) return finish(TW_GRL_CHECKED(r));
  if (feature) *feature = made;
  return finish(0);
}

// Runs the feature's procedure again through the toolkit. The get and set of the callback have
// their own result variable, so a failure there neither stops the edit nor shows up in the answer.
int TW_GRL_EditFeature(int feature, int interaction) {
  if (!feature || !interaction) return TW_GRL_MISSING();
  GRL::ResultType ignored = GRL::kResultOk;
  // The procedure is set again as it is, so the toolkit runs the one registered now.
  const GRL::FeatureProcedureCallback procedure = GRL::GetFeatureProcedureCallback(interaction, &ignored);
  GRL::SetFeatureProcedureCallback(interaction, procedure, &ignored);
  // A fresh result, so that nothing left by the callback calls can be taken for a failure of the
  // edit.
  GRL::ResultType r = GRL::kResultOk;
  GRL::EditFeature(interaction, feature, &r);
  return TW_GRL_CHECKED(r);
}

// Collects into a local array and copies at the end, so the caller's array is empty after a
// failure. Finding no feature is a success with an empty array.
int TW_GRL_BodyFindFeatures(int body, int identifier, int interaction, GRL::Array<int> *features) {
  if (features) features->RemoveAll();
  if (!body || !interaction) return TW_GRL_MISSING();
  GRL::Array<int> found;
  GRL::ResultType r = GRL::kResultOk;
  GRL::BodyFindFeatures(interaction, body, identifier, found, &r);
  if (r) return TW_GRL_CHECKED(r);
  if (features) *features = found;
  return 0;
}

int TW_GRL_FeatureDelete(int feature, int interaction) {
  GRL::ResultType r = GRL::kResultOk;
  GRL::FeatureDelete(interaction, feature, &r);
  return r;
}

// The toolkit gives labels along with the unders, but they are dropped here;
// TW_GRL_FeatureGetUndersAndLabels keeps them.
int TW_GRL_FeatureGetUnders(int feature, int interaction, TAG_LIST *unders) {
  if (unders) unders->purge();
  if (!feature || !interaction) return TW_GRL_MISSING();
  GRL::Array<int> found, labels;
  GRL::ResultType r = GRL::kResultOk;
  GRL::FeatureGetUnders(interaction, feature, found, labels, &r);
  if (r) return TW_GRL_CHECKED(r);
  if (unders) ToList(found, unders);
  return 0;
}

// All outputs may be null. The two tag lists are purged even when the call fails, while labels is
// left as it was.
int TW_GRL_FeatureGetTopols(int feature, int interaction, TAG_LIST *topologies, std::vector<int> *labels,
                            TAG_LIST *variational) {
  if (topologies) topologies->purge();
  if (variational) variational->purge();
  if (!feature || !interaction) return TW_GRL_MISSING();
  GRL::Array<int> topols, topolLabels;
  GRL::Array<GRL::FeatureLabelVariationalType> types;
  GRL::ResultType r = GRL::kResultOk;
  GRL::FeatureGetTopols2(interaction, feature, topols, topolLabels, types, &r);
  if (r) return TW_GRL_CHECKED(r);
  if (topologies) ToList(topols, topologies);
  // Appended, not replaced: a vector that already holds 2 labels has 5 after a feature with 3
  // topologies.
  if (labels)
    for (int i = 0; i < topolLabels.GetSize(); ++i) labels->push_back(topolLabels[i]);
  // Types that do not cover every topology cannot say which ones are variational.
  if (variational && types.GetSize() == topols.GetSize())
    for (int i = 0; i < topols.GetSize(); ++i)
      if (types[i] == GRL::kVariational) variational->add(topols[i]);
  return 0;
}

// Only the feature handle is checked here; the interaction goes to the toolkit as given, unlike in
// the setter below.
int TW_GRL_get_feature_identifier(int feature, int *identifier, int interaction) {
  if (identifier) *identifier = 0;
  if (!feature) return TW_GRL_MISSING();
  GRL::ResultType r = GRL::kResultOk;
  const int id = GRL::FeatureGetIdentifier(interaction, feature, &r);
  if (r) return TW_GRL_CHECKED(r);
  if (identifier) *identifier = id;
  return 0;
}

// An identifier of 0 is refused, in line with the getter, which uses 0 for no answer.
int TW_GRL_set_feature_identifier(int feature, int identifier, int interaction) {
  if (!feature || !identifier || !interaction) return TW_GRL_MISSING();
  GRL::ResultType r = GRL::kResultOk;
  GRL::FeatureSetIdentifier(interaction, feature, identifier, &r);
  return TW_GRL_CHECKED(r);
}

// Refuses zero handles itself, whereas TW_GRL_feature_get_type passes them on and lets the toolkit
// answer. The argument order differs as well, and both handles are plain ints, so the compiler
// will not catch a swap.
int TW_GRL_Feature_Get_Type(int interaction, int feature, int *type) {
  if (type) *type = 0;
  if (!interaction || !feature) return TW_GRL_MISSING();
  GRL::ResultType r = GRL::kResultOk;
  const int t = GRL::FeatureGetType(interaction, feature, &r);
  if (r) return TW_GRL_CHECKED(r);
  if (type) *type = t;
  return 0;
}

int TW_GRL_feature_get_type(int feature, int interaction, int *type) {
  if (type) *type = 0;
  GRL::ResultType r = GRL::kResultOk;
  const int t = GRL::FeatureGetType(interaction, feature, &r);
  if (r) return TW_GRL_CHECKED(r);
  if (type) *type = t;
  return 0;
}

// The toolkit writes straight into the caller's array, which is why features is required here and
// optional in the other queries.
int TW_GRL_Topol_Get_Features(int topology, GRL::Array<int> *features, int interaction) {
  if (features) features->RemoveAll();
  if (!topology || !features) return TW_GRL_MISSING();
  GRL::ResultType r = GRL::kResultOk;
  GRL::TopolGetFeatures(interaction, topology, *features, &r);
  // Removes whatever the toolkit may have added before it failed.
  if (r) features->RemoveAll();
  return TW_GRL_CHECKED(r);
}

// Goes from identifier to feature through TW_GRL_BodyFindFeatures, which also checks body and
// interaction.
int TW_GRL_FeatureGetDependentFeatures(int interaction, int body, int identifier, GRL::Array<int> *features) {
  if (features) features->RemoveAll();
  GRL::Array<int> found;
  if (int r = TW_GRL_BodyFindFeatures(body, identifier, interaction, &found)) return r;
  if (found.GetSize() == 0) return 0;
  GRL::Array<int> dependents;
  GRL::ResultType r = GRL::kResultOk;
  // If several features share the identifier, only the first one found is asked.
  GRL::FeatureGetDependentFeatures(interaction, found[0], dependents, &r);
  if (r) return TW_GRL_CHECKED(r);
  if (features) *features = dependents;
  return 0;
}

int TW_GRL_EntityGetDependentFeatures(int interaction, int entity, GRL::Array<int> *features) {
  if (features) features->RemoveAll();
  if (!interaction || !entity) return TW_GRL_MISSING();
  GRL::Array<int> found;
  GRL::ResultType r = GRL::kResultOk;
  GRL::EntityGetDependentFeatures(interaction, entity, found, &r);
  if (r) return TW_GRL_CHECKED(r);
  if (features) *features = found;
  return 0;
}

// The toolkit answers with a list of features and a list of cycles. Either one being non-empty
// counts as a cycle, and the details are dropped.
int TW_GRL_body_has_feature_cycle(int body, bool *cycle, int interaction) {
  if (cycle) *cycle = false;
  GRL::Array<int> features;
  GRL::Array<GRL::Array<int>> cycles;
  GRL::ResultType r = GRL::kResultOk;
  GRL::BodyFindFeatureCycle(interaction, body, features, cycles, &r);
  if (r) return TW_GRL_CHECKED(r);
  if (cycle) *cycle = features.GetSize() > 0 || cycles.GetSize() > 0;
  return 0;
}

// Same test as for a whole body, but starting from a single feature.
int TW_GRL_feature_has_cycle(int feature, bool *cycle, int interaction) {
  if (cycle) *cycle = false;
  GRL::Array<int> features;
  GRL::Array<GRL::Array<int>> cycles;
  GRL::ResultType r = GRL::kResultOk;
  GRL::FeatureFindCycle(interaction, feature, features, cycles, &r);
  if (r) return TW_GRL_CHECKED(r);
  if (cycle) *cycle = features.GetSize() > 0 || cycles.GetSize() > 0;
  return 0;
}

// Reads all it needs from the old feature first, then opens a frame, takes a mark and makes the
// change. Reading comes first because the second path deletes the feature, after which its
// identifier, type and topologies could no longer be asked for.
int TW_GRL_FeatureResetUnders(int feature, int interaction, int underCount, const int *unders, const int *labels,
                              int underValue, int *newFeature) {
  if (newFeature) *newFeature = 0;
  if (!feature || !interaction) return TW_GRL_MISSING();
  // With underCount 0 the arrays may be null; this asks for the feature to end up without unders.
  if (underCount > 0 && (!unders || !labels || !underValue)) return TW_GRL_MISSING();
  GRL::ResultType r = GRL::kResultOk;
  const int identifier = GRL::FeatureGetIdentifier(interaction, feature, &r);
  if (r) return TW_GRL_CHECKED(r);
  const GRL::FeatureType type = GRL::FeatureGetType(interaction, feature, &r);
  if (r) return TW_GRL_CHECKED(r);
  GRL::Array<int> oldUnders, oldUnderLabels;
  GRL::FeatureGetUnders(interaction, feature, oldUnders, oldUnderLabels, &r);
  if (r) return TW_GRL_CHECKED(r);
  GRL::Array<int> topols, topolLabels;
  GRL::Array<GRL::FeatureLabelVariationalType> types;
  GRL::FeatureGetTopols2(interaction, feature, topols, topolLabels, types, &r);
  if (r) return TW_GRL_CHECKED(r);

  const GRL::Array<int> newUnders = TWGRLArrayOf(unders, underCount);
  const GRL::Array<int> newLabels = TWGRLArrayOf(labels, underCount);
  TWGRLFrame frame(__FILE__, __func__);
  if (int m = frame.Open(&interaction, __LINE__)) return frame.Close(m);
  // The mark has to precede the first change, since it is the state a failing Close goes back to.
  // Without it, a failure after the delete below would lose the old feature.
  if (int m = frame.TakeMark(__LINE__)) return frame.Close(m);

  // Each step runs only while r is still zero, so the first failure skips the rest and one test at
  // the end is enough. This works because r is known to be zero on entry.
  if (type == GRL::kFeatureType4) {
    const int options = GRL::CreateFeatureSetUndersOptions(interaction, &r);
    // Old unders are removed and new ones added through the same options object, so a single
    // toolkit call makes the whole exchange.
    if (!r) GRL::FeatureSetUndersOptionsSetDeleteUnders(interaction, options, oldUnders, &r);
    if (!r) GRL::FeatureSetUndersOptionsSetNewUnders(interaction, options, newUnders, newLabels, &r);
    if (!r) GRL::FeatureSetUnders(interaction, feature, underValue, options, &r);
    if (r) return frame.Close(TW_GRL_CHECKED(r));
    if (newFeature) *newFeature = feature;
    return frame.Close(0);
  }
  // Other types cannot change their unders in place: the feature is made again with the same
  // topologies, labels, variational types and identifier, and the caller's new unders.
  if (int d = TW_GRL_FeatureDelete(feature, interaction)) return frame.Close(TW_GRL_CHECKED(d));
  const int options = GRL::CreateMakeFeatureOptions(interaction, &r);
  if (!r) GRL::MakeFeatureOptionsSetType(interaction, options, type, &r);
  if (!r) GRL::MakeFeatureOptionsSetUnders(interaction, options, newUnders, newLabels, underValue, &r);
  // The types were read together with topolLabels, so those labels are what they are paired with
  // again. A feature without types leaves the option unset.
  if (!r && types.GetSize() > 0)
    GRL::MakeFeatureOptionsSetVariationalLabels(interaction, options, topolLabels, types, &r);
  int made = 0;
  // Nothing is dropped from the old topologies, so their full number is passed as the count.
  if (!r) made = GRL::MakeFeature(interaction, topols, topolLabels, topols.GetSize(), identifier, options, &r);
  if (r) return frame.Close(TW_GRL_CHECKED(r));
  if (newFeature) *newFeature = made;
  return frame.Close(0);
}

// Both counts are read into locals so that a failure gives 0 for each, even if the toolkit wrote
// something before failing.
int TW_GRL_FeatureGetCanonicalCounts(int interaction, int feature, int *count1, int *count2) {
  int one = 0, two = 0;
  GRL::ResultType r = GRL::kResultOk;
  GRL::FeatureGetCanonicalCounts(interaction, feature, &one, &two, &r);
  if (count1) *count1 = r ? 0 : one;
  if (count2) *count2 = r ? 0 : two;
  return r;
}

// Asks for the features that own the topology, then looks for it among the variational topologies
// of each. inFeature may already be true when a later enquiry fails, so the outputs mean something
// only when the answer is 0.
int TW_GRL_IsPFTopolAndRVTopol(int topology, bool *inFeature, bool *variationalInAll, int interaction) {
  if (inFeature) *inFeature = false;
  if (variationalInAll) *variationalInAll = false;
  if (!interaction) (void)TW_GRL_GetActiveInteraction(&interaction);  // the pointer it answers is &interaction
  TWGRLFrame frame(__FILE__, __func__);
  if (int r = frame.Open(&interaction, __LINE__)) return frame.Close(r);
  GRL::Array<int> features;
  if (int r = TW_GRL_Topol_Get_Features(topology, &features, interaction)) return frame.Close(r);
  // Leaving here matters: with no features the comparison at the end would be 0 == 0 and call the
  // topology variational.
  if (features.GetSize() == 0) return frame.Close(0);
  if (inFeature) *inFeature = true;
  int variationalIn = 0;
  for (int i = 0; i < features.GetSize(); ++i) {
    TAG_LIST topols, variational;
    if (int r = TW_GRL_FeatureGetTopols(features[i], interaction, &topols, nullptr, &variational))
      return frame.Close(r);
    if (variational.find(topology) >= 0) ++variationalIn;
  }
  // A topology in 3 features that is variational in 2 of them gives false; all 3 are needed for
  // true.
  if (variationalInAll) *variationalInAll = variationalIn == features.GetSize();
  return frame.Close(0);
}

int TW_GRL_FeatureSetIsThicknessDependent(int interaction, int feature, bool dependent) {
  if (!interaction || !feature) return TW_GRL_MISSING();
  GRL::ResultType r = GRL::kResultOk;
  GRL::FeatureSetIsThicknessDependent(interaction, feature, dependent, &r);
  return TW_GRL_CHECKED(r);
}

int TW_GRL_FeatureIsThicknessDependent(int interaction, int feature, bool *dependent) {
  if (dependent) *dependent = false;
  if (!interaction || !feature) return TW_GRL_MISSING();
  GRL::ResultType r = GRL::kResultOk;
  const bool d = GRL::FeatureIsThicknessDependent(interaction, feature, &r);
  if (r) return TW_GRL_CHECKED(r);
  if (dependent) *dependent = d;
  return 0;
}

// Puts the deletions and additions into one options object and applies them in a single
// FeatureSetUnders call. With no lists at all the call is still made and passes only underValue.
int TW_GRL_FeatureSetUndersWithOptions(int interaction, int feature, int underValue,
                                       const GRL::Array<int> *deleteLabels1, const GRL::Array<int> *deleteLabels2,
                                       const std::vector<TWGRLUnderLabel> *newUnders) {
  GRL::ResultType r = GRL::kResultOk;
  const int options = GRL::CreateFeatureSetUndersOptions(interaction, &r);
  if (r) return r;
  for (const GRL::Array<int> *labels : {deleteLabels1, deleteLabels2}) {
    if (!labels || labels->GetSize() == 0) continue;
    GRL::FeatureSetUndersOptionsSetDeleteLabels(interaction, options, *labels, &r);
    if (r) return r;
  }
  // The toolkit takes unders and labels as parallel arrays, so the pairs are split with matching
  // indices.
  if (newUnders && !newUnders->empty()) {
    GRL::Array<int> unders, labels;
    for (const TWGRLUnderLabel &p : *newUnders) {
      unders.Add(p.under);
      labels.Add(p.label);
    }
    GRL::FeatureSetUndersOptionsSetNewUnders(interaction, options, unders, labels, &r);
    if (r) return r;
  }
  GRL::FeatureSetUnders(interaction, feature, underValue, options, &r);
  return r;
}

int TW_GRL_FeatureRestoreTopols(int interaction, int feature, const std::vector<std::pair<int, int>> &pairs,
                                const TAG_LIST *nonBoundaryEdges) {
  if (pairs.empty()) return 0;
  GRL::ResultType r = GRL::kResultOk;
  const int options = GRL::CreateFeatureRestoreTopolsOptions(interaction, &r);
  if (r) return r;
  if (nonBoundaryEdges && nonBoundaryEdges->valid_count() > 0) {
    GRL::Array<int> edges;
    for (int e : nonBoundaryEdges->to_vector()) edges.Add(e);
    GRL::FeatureRestoreTopolsOptionsSetNonBoundaryEdges(interaction, options, edges, &r);
    if (r) return r;
  }
  // Parallel arrays: olds[i] is to be replaced by news[i], so both must be filled in the same
  // pass.
  GRL::Array<int> olds, news;
  for (const auto &[o, n] : pairs) {
    olds.Add(o);
    news.Add(n);
  }
  GRL::FeatureRestoreTopols(interaction, feature, olds, news, options, &r);
  return r;
}

// Gathers the results of several queries in one call. The sets are added to, not cleared, so tags
// already in them stay, and a failure part way leaves the earlier outputs filled.
int TW_GRL_feature_get_data(int feature, int interaction, int *identifier, TWGRLTagSet *topologies,
                            TWGRLTagSet *unders, TWGRLTagSet *variational, int *count1, int *count2) {
  if (count1) *count1 = 0;
  if (count2) *count2 = 0;
  if (int r = TW_GRL_get_feature_identifier(feature, identifier, interaction)) return r;
  TAG_LIST topols, variationalList, underList;
  if (int r = TW_GRL_FeatureGetTopols(feature, interaction, &topols, nullptr, variational ? &variationalList : nullptr))
    return r;
  if (topologies)
    for (int t : topols.to_vector()) topologies->insert(t);
  if (variational)
    for (int t : variationalList.to_vector()) variational->insert(t);
  if (int r = TW_GRL_FeatureGetUnders(feature, interaction, &underList)) return r;
  if (unders)
    for (int u : underList.to_vector()) unders->insert(u);
  // The toolkit is asked for the counts only if the caller wants at least one of them.
  if (count1 || count2) {
    int one = 0, two = 0;
    GRL::ResultType r = GRL::kResultOk;
    GRL::FeatureGetCanonicalCounts(interaction, feature, &one, &two, &r);
    if (r) return TW_GRL_CHECKED(r);
    if (count1) *count1 = one;
    if (count2) *count2 = two;
  }
  return 0;
}

// Takes the toolkit's answer first and, with deep set, looks at the owners of the faces around
// each edge it lists. That second look can only turn a negative answer into a positive one.
int TW_GRL_FeatureIsPristine(int feature, int interaction, bool *pristine, bool deep, TWGRLTagSet *topologies,
                             bool *hasType4Edges, TWGRLTagSet *type4Edges) {
  if (pristine) *pristine = false;
  if (hasType4Edges) *hasType4Edges = false;
  if (!feature || !interaction) return TW_GRL_MISSING();
  GRL::Array<int> edges;
  GRL::ResultType r = GRL::kResultOk;
  bool isPristine = GRL::FeatureIsPristine(interaction, feature, edges, &r);
  if (r) return TW_GRL_CHECKED(r);
  // Filled only in the deep pass, so hasType4Edges stays false when deep is off or the toolkit
  // already calls the feature pristine.
  TWGRLTagSet withType4;
  if (!isPristine && deep) {
    bool allCount = true;
    for (int i = 0; i < edges.GetSize(); ++i) {
      TWKernelArray<QZ_tag_t> faces;
      if (QZ_EDGE_ask_faces(edges[i], faces.count_out(), faces.out()))
        return TW_GRL_CHECKED(TW_GRL_ENQUIRY_FAILED);
      // A set, so a feature owning several faces of the edge counts once.
      std::set<int> type5;
      for (QZ_tag_t face : faces) {
        GRL::Array<int> owners;
        if (int f = TW_GRL_Topol_Get_Features(face, &owners, interaction)) return f;
        for (int k = 0; k < owners.GetSize(); ++k) {
          int type = 0;
          if (int t = TW_GRL_Feature_Get_Type(interaction, owners[k], &type)) return t;
          if (type == GRL::kFeatureType5) type5.insert(owners[k]);
          if (type == GRL::kFeatureType4) withType4.insert(edges[i]);
        }
      }
      // An edge between 2 faces owned by type-5 features 7 and 9 gives 2 == 2 and passes. If
      // feature 7 owns both, the set has 1 entry and the whole feature stays not pristine.
      if (static_cast<int>(type5.size()) != faces.count()) allCount = false;
    }
    if (allCount) isPristine = true;
  }
  if (pristine) *pristine = isPristine;
  // The listed edges are handed over even when the deep pass has turned the answer to pristine.
  if (topologies) TWGRLAddToSet(edges, topologies);
  // With no such edges the caller's set keeps its old content, so read hasType4Edges first.
  if (type4Edges && !withType4.empty()) *type4Edges = withType4;
  if (hasType4Edges) *hasType4Edges = !withType4.empty();
  return 0;
}

// Pairs are appended to what the vector holds, and pairing stops at the shorter of the two arrays.
int TW_GRL_FeatureGetUndersAndLabels(int feature, int interaction, std::vector<TWGRLUnderLabel> *pairs) {
  if (!feature || !interaction) return TW_GRL_MISSING();
  GRL::Array<int> unders, labels;
  GRL::ResultType r = GRL::kResultOk;
  GRL::FeatureGetUnders(interaction, feature, unders, labels, &r);
  if (r) return TW_GRL_CHECKED(r);
  if (pairs)
    for (int i = 0; i < unders.GetSize() && i < labels.GetSize(); ++i) pairs->push_back({unders[i], labels[i]});
  return 0;
}

// Reads the body, identifier, topologies and labels from the old feature and leaves the rest to
// TW_GRL_remake_feature_data. The old feature is not deleted by either function.
int TW_GRL_remake_feature(int interaction, int feature, int newIdentifier, const std::multimap<int, int> &topologyMap,
                          int *newFeature) {
  if (newFeature) *newFeature = 0;
  GRL::ResultType r = GRL::kResultOk;
  const int body = GRL::GetBody(interaction, feature, &r);
  if (r) return r;
  const int identifier = GRL::FeatureGetIdentifier(interaction, feature, &r);
  if (r) return r;
  GRL::Array<int> topols, labels;
  GRL::FeatureGetTopols(interaction, feature, topols, labels, &r);
  if (r) return r;
  return TW_GRL_remake_feature_data(interaction, body, feature, identifier, topols, labels, newIdentifier, topologyMap,
                                    newFeature);
}

// Gives each new face the label of the old face it came from, and unused labels to faces without
// an origin. Although topologies and labels are passed in, the old feature must still exist,
// because its type and canonical counts are read from it.
int TW_GRL_remake_feature_data(int interaction, int body, int feature, int identifier,
                               const GRL::Array<int> &topologies, const GRL::Array<int> &labels, int newIdentifier,
                               const std::multimap<int, int> &topologyMap, int *newFeature) {
  if (newFeature) *newFeature = 0;
  if (!body || !feature || !newIdentifier || topologyMap.empty()) return TW_GRL_MISSING_ARGUMENT;
  GRL::ResultType r = GRL::kResultOk;
  GRL::Array<int> taken;
  // Checked before anything is made, so a clash on newIdentifier leaves the body as it was.
  GRL::BodyFindFeatures(interaction, body, newIdentifier, taken, &r);
  if (r) return r;
  if (taken.GetSize() > 0) return TW_GRL_ENQUIRY_FAILED;
  // Only faces take part: other topologies, and tags whose class cannot be read, are left out, so
  // mapping from one of them fails further down.
  std::map<int, int> faceLabel;
  std::set<int> used;
  for (int i = 0; i < topologies.GetSize() && i < labels.GetSize(); ++i) {
    QZ_class_t c = 0;
    if (QZ_ENTITY_ask_class(topologies[i], &c) == QZ_ERROR_no_errors && c == QZ_CLASS_face) {
      faceLabel[topologies[i]] = labels[i];
      used.insert(labels[i]);
    }
  }
  GRL::Array<int> newTopols, newLabels;
  std::set<int> labelled, unlabelled;
  // Say old faces 10 and 11 carry labels 1 and 4, and the map holds 0 to 50, 10 to 20, 10 to 21
  // and 11 to 20. Faces 20 and 21 both get label 1, the second entry for 20 is skipped, and 50
  // waits for a fresh label.
  for (const auto &[oldTag, newTag] : topologyMap) {
    if (oldTag == 0) {
      if (!labelled.count(newTag)) unlabelled.insert(newTag);
      continue;
    }
    auto face = faceLabel.find(oldTag);
    if (face == faceLabel.end()) return TW_GRL_ENQUIRY_FAILED;
    // A new face can come from several old ones, as after a merge. The first old tag in map order
    // decides its label, and the face is added only once.
    if (!labelled.insert(newTag).second) continue;
    // Key 0 sorts ahead of positive tags, so a face may already be waiting as one without origin;
    // a real origin takes precedence.
    unlabelled.erase(newTag);
    newTopols.Add(newTag);
    newLabels.Add(face->second);
  }
  // The set is ordered, so its last element is the highest label in use. In the example that is 4,
  // and face 50 gets 5.
  int next = used.empty() ? 0 : *used.rbegin();
  for (int tag : unlabelled) {
    newTopols.Add(tag);
    newLabels.Add(++next);
  }
  const GRL::FeatureType type = GRL::FeatureGetType(interaction, feature, &r);
  if (r) return r;
  int count1 = 0, count2 = 0;
  GRL::FeatureGetCanonicalCounts(interaction, feature, &count1, &count2, &r);
  if (r) return r;
  const int options = GRL::CreateMakeFeatureOptions(interaction, &r);
  if (!r) GRL::MakeFeatureOptionsSetType(interaction, options, type, &r);
  // The new feature starts with no unders; the second canonical count of the old one is passed as
  // the under value.
  if (!r) GRL::MakeFeatureOptionsSetUnders(interaction, options, GRL::Array<int>(), GRL::Array<int>(), count2, &r);
  int made = 0;
  if (!r) made = GRL::MakeFeature(interaction, newTopols, newLabels, newTopols.GetSize(), identifier, options, &r);
  if (r) return r;
  if (newFeature) *newFeature = made;
  return 0;
}
