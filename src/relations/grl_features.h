// Procedural features of the toolkit: topologies of a body a feature owns (labelled, some
// variational), the unders it depends on, its type (4 or 5), identifier and canonical counts.
// Every call answers the toolkit's result; TW_GRL_MISSING_ARGUMENT for a missing required
// argument; TW_GRL_ENQUIRY_FAILED where the comments say.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "relations/grl_frame.h"
#include "taglist/tag_list.h"

// An under and its label, as handed to callers (8 bytes).
struct TWGRLUnderLabel {
  int under = 0;
  int label = 0;
};

// Makes a feature in an interaction of its own when none is given (the current-interaction cell
// untouched); the interaction's modelling tolerance is the topologies' bodies' stored one while
// the feature is made, and 1e-6 again afterwards.
[[nodiscard]] int TW_GRL_MakeFeature(int topologyCount, const int *topologies, const int *labels, int count,
                                     int underCount, const int *unders, const int *underLabels, int underValue,
                                     GRL::Array<int> variationalLabels,
                                     GRL::Array<GRL::FeatureLabelVariationalType> variationalTypes, int identifier,
                                     int interaction, int *feature, bool type5);
[[nodiscard]] int TW_GRL_EditFeature(int feature, int interaction);
[[nodiscard]] int TW_GRL_BodyFindFeatures(int body, int identifier, int interaction, GRL::Array<int> *features);
// No report.
[[nodiscard]] int TW_GRL_FeatureDelete(int feature, int interaction);
[[nodiscard]] int TW_GRL_FeatureGetUnders(int feature, int interaction, TAG_LIST *unders);
// topologies is emptied and filled; labels (optional) are appended; variational (optional) is
// emptied and receives the variational topologies when the toolkit gives a type for each.
[[nodiscard]] int TW_GRL_FeatureGetTopols(int feature, int interaction, TAG_LIST *topologies, std::vector<int> *labels,
                                          TAG_LIST *variational);
[[nodiscard]] int TW_GRL_get_feature_identifier(int feature, int *identifier, int interaction);
[[nodiscard]] int TW_GRL_set_feature_identifier(int feature, int identifier, int interaction);
[[nodiscard]] int TW_GRL_Feature_Get_Type(int interaction, int feature, int *type);
// Type 0 on failure.
[[nodiscard]] int TW_GRL_feature_get_type(int feature, int interaction, int *type);
[[nodiscard]] int TW_GRL_Topol_Get_Features(int topology, GRL::Array<int> *features, int interaction);
// The dependents of the first feature of the body with the identifier; nothing when there is none.
[[nodiscard]] int TW_GRL_FeatureGetDependentFeatures(int interaction, int body, int identifier,
                                                     GRL::Array<int> *features);
[[nodiscard]] int TW_GRL_EntityGetDependentFeatures(int interaction, int entity, GRL::Array<int> *features);
[[nodiscard]] int TW_GRL_body_has_feature_cycle(int body, bool *cycle, int interaction);
[[nodiscard]] int TW_GRL_feature_has_cycle(int feature, bool *cycle, int interaction);
// Replaces the feature's unders by the given pairs. A type-4 feature keeps its handle; another
// type is deleted and made again with the new unders, and newFeature is the new handle. A
// failure rolls the interaction and the model back.
[[nodiscard]] int TW_GRL_FeatureResetUnders(int feature, int interaction, int underCount, const int *unders,
                                            const int *labels, int underValue, int *newFeature);
// No report.
[[nodiscard]] int TW_GRL_FeatureGetCanonicalCounts(int interaction, int feature, int *count1, int *count2);
// Whether the topology belongs to a feature, and whether it is variational in every feature it
// belongs to. The interaction falls back on the current one, then on one made for the call.
[[nodiscard]] int TW_GRL_IsPFTopolAndRVTopol(int topology, bool *inFeature, bool *variationalInAll, int interaction);
[[nodiscard]] int TW_GRL_FeatureSetIsThicknessDependent(int interaction, int feature, bool dependent);
[[nodiscard]] int TW_GRL_FeatureIsThicknessDependent(int interaction, int feature, bool *dependent);
// No reports; the first failure is the answer.
[[nodiscard]] int TW_GRL_FeatureSetUndersWithOptions(int interaction, int feature, int underValue,
                                                     const GRL::Array<int> *deleteLabels1,
                                                     const GRL::Array<int> *deleteLabels2,
                                                     const std::vector<TWGRLUnderLabel> *newUnders);
// (old, new) topology pairs; 0 without a toolkit call when there is none. No reports.
[[nodiscard]] int TW_GRL_FeatureRestoreTopols(int interaction, int feature,
                                              const std::vector<std::pair<int, int>> &pairs,
                                              const TAG_LIST *nonBoundaryEdges);
[[nodiscard]] int TW_GRL_feature_get_data(int feature, int interaction, int *identifier, TWGRLTagSet *topologies,
                                          TWGRLTagSet *unders, TWGRLTagSet *variational, int *count1, int *count2);
// With deep set, a feature the toolkit finds changed still counts as pristine when each edge
// concerned lies only on faces of distinct type-5 features. TW_GRL_ENQUIRY_FAILED when a kernel
// enquiry fails.
[[nodiscard]] int TW_GRL_FeatureIsPristine(int feature, int interaction, bool *pristine, bool deep,
                                           TWGRLTagSet *topologies, bool *hasType4Edges, TWGRLTagSet *type4Edges);
[[nodiscard]] int TW_GRL_FeatureGetUndersAndLabels(int feature, int interaction, std::vector<TWGRLUnderLabel> *pairs);
// A new feature for the same body from an old one and a map from old face tags to new tags (old
// tag 0: a new face without an old one). TW_GRL_ENQUIRY_FAILED when an old tag is not a face of
// the feature or the body has a feature with the new identifier. No reports.
[[nodiscard]] int TW_GRL_remake_feature(int interaction, int feature, int newIdentifier,
                                        const std::multimap<int, int> &topologyMap, int *newFeature);
[[nodiscard]] int TW_GRL_remake_feature_data(int interaction, int body, int feature, int identifier,
                                             const GRL::Array<int> &topologies, const GRL::Array<int> &labels,
                                             int newIdentifier, const std::multimap<int, int> &topologyMap,
                                             int *newFeature);
