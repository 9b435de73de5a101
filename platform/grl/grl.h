// The geometric relations and plate toolkit: plates, procedural features, references, relations,
// instances, selections and two modelling calls, all kept per interaction over the QZ_ kernel.
//
// Every call takes the interaction first (except the interaction makers) and writes its result
// code to the last argument (which may be null). Handles of every kind come from one counter and
// are never reused, so a handle that a roll-back took away is never handed out again. A failing
// call changes nothing.
//
// A mark remembers the whole state of its interaction and, through a kernel partition mark made
// with it in the current partition, the model: RollToMark brings both back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace GRL {

using ResultType = int;
using FeatureType = int;
using FeatureLabelVariationalType = int;
using RelationType = int;
using RelationSubtype = int;
using FindRelationType = int;
using FindGeometryType = int;
using OrthoLockingMode = int;

// Result codes. 1 and 5 are never answered (the access layer gives them its own meanings); 4 is
// kept for a find pair the search does not take.
enum : ResultType {
  kResultOk = 0,
  kResultBadHandle = 2,     // no interaction, mark, option set, plate, feature, reference,
                            // relation or instance of that handle in the interaction
  kResultBadArgument = 3,   // a dead or wrong-class tag, arrays of different lengths, a bad value
  kResultPairRefused = 4,
  kResultKernelFailure = 6, // the kernel refused the change; the model is as it was
  kResultConflict = 7,      // a face already in a plate, a face both moved and fixed
  kResultNotAvailable = 8,  // no feature procedure to run
  kResultInternal = 9       // out of memory or another internal failure
};

// Feature types the toolkit builds.
enum : FeatureType { kFeatureType4 = 4, kFeatureType5 = 5 };
// A variational topology of a feature.
enum : FeatureLabelVariationalType { kVariationalNone = 0, kVariational = 1 };

template <class T>
class Array {
 public:
  Array() = default;
  void Add(const T &value) { items_.push_back(value); }
  // Appends count values; a null array or a count below 1 adds nothing.
  void Add(const T *values, int count) {
    if (values && count > 0) items_.insert(items_.end(), values, values + count);
  }
  int GetSize() const { return static_cast<int>(items_.size()); }
  const T &GetAt(int index) const { return items_.at(static_cast<std::size_t>(index)); }
  T &GetAt(int index) { return items_.at(static_cast<std::size_t>(index)); }
  const T &operator[](int index) const { return GetAt(index); }
  T &operator[](int index) { return GetAt(index); }
  // The index of the first equal element, or -1.
  int Find(const T &value) const {
    auto it = std::find(items_.begin(), items_.end(), value);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
  }
  void RemoveAll() { items_.clear(); }
  bool operator==(const Array &other) const = default;

 private:
  std::vector<T> items_;
};

// One term of a linear equation over relation values: (relation, coefficient), or (0, constant).
struct IntegerDoublePair {
  int integer = 0;
  double value = 0.0;
  bool operator==(const IntegerDoublePair &other) const = default;
};

// ---- interactions and marks ----
int CreateInteraction(ResultType *result);
// Deletes the interaction with its marks (their kernel marks too); the model stays as it is.
void DestroyInteraction(int interaction, ResultType *result);
int CreateMark(int interaction, ResultType *result);
// Restores the interaction and the model to the mark; marks made after it go, the mark stays.
void RollToMark(int interaction, int mark, ResultType *result);
void DeleteMark(int interaction, int mark, ResultType *result);
// The kernel report channel whose last failure a caller clears before calling the toolkit.
int GetReportChannel();

// ---- operations (an interaction with a type) and their mapping data ----
// Hosts make these; the library reads the type and adds (plane, face) entries.
int CreateOperation(int type, ResultType *result);
int OperationGetType(int operation, ResultType *result);
int CreateMappingData(int operation, ResultType *result);
void MappingDataAddEntry(int operation, int mappingData, int plane, int face, ResultType *result);
void MappingDataGetEntries(int operation, int mappingData, Array<int> &planes, Array<int> &faces, ResultType *result);

// ---- plates ----
// A plate is an identifier, the faces of its two layers, its thickness faces and its thickness;
// a face is in at most one plate. Nothing here makes connectors, so their arrays stay empty.
int CreatePlateOptions(int interaction, ResultType *result);
int MakePlate(int interaction, int identifier, Array<int> layer1, Array<int> layer2, double thickness,
              Array<int> thicknessFaces, int options, ResultType *result);
int FaceGetPlate(int interaction, int face, ResultType *result);  // 0 when none
int PlateGetIdentifier(int interaction, int plate, ResultType *result);
void PlateAddThicknessFaces(int interaction, int plate, Array<int> faces, ResultType *result);
// Takes each face out of its plate (faces in none are passed over); the plates stay.
void FaceRemoveFromPlate(int interaction, Array<int> faces, ResultType *result);
void PlateGetLayerFaces(int interaction, int plate, Array<int> &layer1, Array<int> &layer2, ResultType *result);
void PlateGetThicknessFaces(int interaction, int plate, Array<int> &faces, ResultType *result);
double PlateGetThickness(int interaction, int plate, ResultType *result);
void PlateDelete(int interaction, int plate, ResultType *result);
// The plates of the body with that identifier (every plate of the body for 0), oldest first.
void BodyGetPlates(int interaction, int body, int identifier, Array<int> &plates, ResultType *result);
void PlateGetConnectors(int interaction, int plate, Array<int> &connectors, ResultType *result);
void BodyGetConnectors(int interaction, int body, int identifier, Array<int> &connectors, ResultType *result);

// ---- procedural features ----
// A feature owns labelled topologies (faces, edges, vertices) of one body, depends on labelled
// unders, has a type (4 or 5), an identifier and the canonical counts (number of topologies,
// under value). It stays pristine until one of its topologies changes or goes.
struct FeatureProcedureCallback {
  ResultType (*function)(int interaction, int feature, void *data) = nullptr;
  void *data = nullptr;
};
int CreateMakeFeatureOptions(int interaction, ResultType *result);
void MakeFeatureOptionsSetType(int interaction, int options, FeatureType type, ResultType *result);
void MakeFeatureOptionsSetUnders(int interaction, int options, Array<int> unders, Array<int> labels, int underValue,
                                 ResultType *result);
void MakeFeatureOptionsSetVariationalLabels(int interaction, int options, Array<int> labels,
                                            Array<FeatureLabelVariationalType> types, ResultType *result);
// count must be the number of topologies; options 0 makes a type-4 feature without unders.
int MakeFeature(int interaction, Array<int> topols, Array<int> labels, int count, int identifier, int options,
                ResultType *result);
void FeatureDelete(int interaction, int feature, ResultType *result);
int GetBody(int interaction, int feature, ResultType *result);
FeatureType FeatureGetType(int interaction, int feature, ResultType *result);
int FeatureGetIdentifier(int interaction, int feature, ResultType *result);
void FeatureSetIdentifier(int interaction, int feature, int identifier, ResultType *result);
void FeatureGetTopols(int interaction, int feature, Array<int> &topols, Array<int> &labels, ResultType *result);
// As FeatureGetTopols with a variational type per topology; the types are empty for a feature
// made without variational labels.
void FeatureGetTopols2(int interaction, int feature, Array<int> &topols, Array<int> &labels,
                       Array<FeatureLabelVariationalType> &types, ResultType *result);
void FeatureGetUnders(int interaction, int feature, Array<int> &unders, Array<int> &labels, ResultType *result);
void FeatureGetCanonicalCounts(int interaction, int feature, int *count1, int *count2, ResultType *result);
// The features of the body with that identifier (every feature of the body for 0), oldest first.
void BodyFindFeatures(int interaction, int body, int identifier, Array<int> &features, ResultType *result);
void TopolGetFeatures(int interaction, int topol, Array<int> &features, ResultType *result);
// The other features with an under among the feature's topologies.
void FeatureGetDependentFeatures(int interaction, int feature, Array<int> &features, ResultType *result);
// The features with the entity among their unders.
void EntityGetDependentFeatures(int interaction, int entity, Array<int> &features, ResultType *result);
// Features that depend on themselves through unders: every feature on a cycle, and each cycle.
void BodyFindFeatureCycle(int interaction, int body, Array<int> &features, Array<Array<int>> &cycles,
                          ResultType *result);
void FeatureFindCycle(int interaction, int feature, Array<int> &features, Array<Array<int>> &cycles,
                      ResultType *result);
int CreateFeatureSetUndersOptions(int interaction, ResultType *result);
void FeatureSetUndersOptionsSetDeleteUnders(int interaction, int options, Array<int> unders, ResultType *result);
void FeatureSetUndersOptionsSetDeleteLabels(int interaction, int options, Array<int> labels, ResultType *result);
void FeatureSetUndersOptionsSetNewUnders(int interaction, int options, Array<int> unders, Array<int> labels,
                                         ResultType *result);
// Deletes the unders the options name, adds the new ones and sets the under value.
void FeatureSetUnders(int interaction, int feature, int underValue, int options, ResultType *result);
int CreateFeatureRestoreTopolsOptions(int interaction, ResultType *result);
void FeatureRestoreTopolsOptionsSetNonBoundaryEdges(int interaction, int options, Array<int> edges,
                                                    ResultType *result);
// Each old topology of the feature is replaced by its new one (same label); the feature takes
// the model as it now stands as pristine.
void FeatureRestoreTopols(int interaction, int feature, Array<int> oldTopols, Array<int> newTopols, int options,
                          ResultType *result);
void FeatureSetIsThicknessDependent(int interaction, int feature, bool dependent, ResultType *result);
bool FeatureIsThicknessDependent(int interaction, int feature, ResultType *result);
// False once a topology changed or went; the edges concerned (edges of the feature's topologies
// that are new, moved or left behind by a topology that went) come back in edges.
bool FeatureIsPristine(int interaction, int feature, Array<int> &edges, ResultType *result);
FeatureProcedureCallback GetFeatureProcedureCallback(int interaction, ResultType *result);
void SetFeatureProcedureCallback(int interaction, FeatureProcedureCallback callback, ResultType *result);
// Runs the interaction's feature procedure on the feature (kResultNotAvailable without one); on
// success the feature takes the model as it now stands as pristine.
void EditFeature(int interaction, int feature, ResultType *result);

// ---- references, relations, instances, selections ----
int CreateInstance(int interaction, int body, const double transform[16], ResultType *result);
int InstanceGetBody(int interaction, int instance, ResultType *result);
void InstanceGetTransform(int interaction, int instance, double transform[16], ResultType *result);
int GetInstanceCount(int interaction, ResultType *result);
int GetInstance(int interaction, int index, ResultType *result);
// A reference to a live entity, placed by an instance of the interaction (or 0).
int CreateReference(int interaction, int entity, int instance, ResultType *result);
int ReferenceGetEntity(int interaction, int reference, ResultType *result);
int ReferenceGetInstance(int interaction, int reference, ResultType *result);
int CreateRelation(int interaction, RelationType type, Array<int> references, ResultType *result);
void RelationSetSubtype(int interaction, int relation, int reference, RelationSubtype subtype, bool flag,
                        ResultType *result);
RelationSubtype RelationGetSubtype(int interaction, int relation, int reference, bool *flag, ResultType *result);
void RelationSetValue(int interaction, int relation, double value, ResultType *result);
double RelationGetValue(int interaction, int relation, ResultType *result);
RelationType RelationGetType(int interaction, int relation, ResultType *result);
int RelationGetReferenceCount(int interaction, int relation, ResultType *result);
int RelationGetReference(int interaction, int relation, int index, ResultType *result);
// The relations the library created, oldest first (found ones are not among them).
int GetRelationCount(int interaction, ResultType *result);
int GetRelation(int interaction, int index, ResultType *result);
void AddSelection(int interaction, int reference, ResultType *result);
int GetSelectionCount(int interaction, ResultType *result);
int GetSelection(int interaction, int index, ResultType *result);
void ClearSelections(int interaction, ResultType *result);

// ---- relation search ----
// Geometry types of a search: 0 plane, 1 cylinder, 2 cone, 3 sphere, 4 torus; 5 to 12 name no
// surface the kernel makes, so nothing of those types is ever found.
// Find types, each a relation type of the relations found:
enum : FindRelationType {
  kFindCoplanar = 0,       // planes on one plane within the modelling tolerance, either sense
  kFindCoaxial = 1,        // axes on one line; a sphere's centre on the axis or on the other's centre
  kFindParallel = 2,       // normals or axes parallel, either sense; an axis along a plane
  kFindPerpendicular = 3,  // normals or axes at right angles; an axis along a plane's normal
  kFindEqualRadius = 4,    // cylinders, spheres, tori (by the tube) of one radius
  kFindTangent = 6,        // touching along a line or at a point (planes, cylinders, spheres)
  kFindSymmetric = 7       // the mirror image in a symmetry plane; the exact match also compares corners
};
// Find types 5, 8 and 9 find nothing.
void OptionResetAllFindRelationsData(int interaction, ResultType *result);
// Keeps a pair of geometry types for the find type, with its option value. A pair the type does
// not take (planes only for coplanar, surfaces of revolution for coaxial, and so on) answers
// kResultPairRefused and is not kept.
void OptionSetFindRelationsData(int interaction, FindRelationType type, FindGeometryType first,
                                FindGeometryType second, int option, ResultType *result);
void OptionSetFindSymmetryMatchExact(int interaction, bool exact, ResultType *result);
void OptionSetFindPrinciplePlanes(int interaction, Array<int> references, ResultType *result);
void OptionSetFindSymmetryPlanes(int interaction, Array<int> references, ResultType *result);
void OptionSetFindOrthoLockingMode(int interaction, OrthoLockingMode mode, ResultType *result);
void OptionSetFindCoPlaxisReferences(int interaction, Array<int> references, ResultType *result);
void OptionSetFindSimilarGeometryMatchAxes(int interaction, bool match, ResultType *result);
// Searches by geometry and adds what it finds to the found relations (kept until cleared). With
// both arrays empty, each selected reference is compared with every face of the selected
// entities' bodies; otherwise each entity of each from array with each entity of each to array
// (bodies among them are passed over). The principal planes are compared with every from
// entity; a symmetric relation is sought in each symmetry plane. An instance places the faces of
// its own body: a reference with an instance is compared where the instance's transform puts it.
// A found relation has the find type as its type and references to its two entities (and the
// symmetry plane), with the value 1, or -1 where the two faces of a coplanar or symmetric
// relation face opposite ways.
void FindGeometricRelations(int interaction, Array<Array<int>> from, Array<Array<int>> to, ResultType *result);
void GetFoundRelations(int interaction, Array<int> &relations, ResultType *result);
// Forgets the found relations; with deleteRelations their relations go too.
void ClearFoundRelations(int interaction, bool deleteRelations, ResultType *result);

// ---- modelling ----
// The modelling tolerance of the interaction: 1e-6 until set; a positive finite value.
void OptionSetModellingTolerance(int interaction, double tolerance, ResultType *result);
double OptionGetModellingTolerance(int interaction, ResultType *result);
// Deletes faces of the body, the neighbours growing over the gap (the kernel's healing face
// deletion); the faces leave their plates.
void DeleteFaces(int interaction, Array<int> faces, int body, ResultType *result);
int CreateMakeOffsetOptions(int interaction, ResultType *result);
void MakeOffsetOptionsSetMaxDeviation(int interaction, int options, double deviation, ResultType *result);
// Moves every face of first[i] along its outward normal by distances[i] in one kernel offset,
// the neighbours re-intersected; faces of the second arrays are held: none of them may be moved.
// A face of the body that a found coplanar or symmetric relation ties to a moved face moves with
// it (by the same offset, against it where the two face opposite ways), unless it is held.
void MakeOffset(int interaction, int body, Array<Array<int>> first, Array<Array<int>> second,
                Array<double> distances, int options, ResultType *result);

}  // namespace GRL
