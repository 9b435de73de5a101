/*
 * Rounds edges of a body with one kernel blend call and names the faces that result. Data taken
 * from the edges before the blend is matched afterwards to each face through the topology the
 * kernel reports for it. Faces tied to an edge are named first, the patches between them second
 * from their named neighbours, and redundant edges are merged last. The kernel options depend on
 * feature type and version through a table, which also decides whether a face without a known edge
 * counts as a patch or fails the naming. Three separate functions register small byte records on
 * entities under a common function name.
 */
#include "featurecore/round_completion.h"

#include <vector>

#include <qz/qz_ext.h>
#include <qz/qz_local.h>

#include <algorithm>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/services.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/kernel_wrappers_blend.h"
#include "moniker/monikers.h"

namespace {

constexpr int kInternalFailure = 9999;
// Returned when the faces around a patch cannot be queried.
constexpr int kNeighboursUnknown = 5016;
constexpr const char *kSource = "PartBrep\\ROUND\\DEV\\SRC\\krmblends";
constexpr const char *kPatchBindFunction = "KrMRoundPatchBindFunction";
constexpr const char *kSurfEdgeBlendFunction = "SurfEdgeBlendFunc";
// Compared with the naming token in the blend options, so the choice made from the version table
// also steers the naming after the blend.
constexpr int kUnnamedEdgesAsPatches = 23341;
// A blend face under three or more faces is the patch where blends meet at a vertex.
constexpr int kPatchUnderCount = 3;
constexpr unsigned char kZeroIdentifier[16] = {};

// The bags keep the edges' names across the blend, which deletes the edges: one per edge of the
// list that lies on the body, in list order, released on every path.
class EdgeBags {
 public:
  ~EdgeBags() {
    for (auto &[edge, bag] : bags_) (void)KrMMNKRReleaseBag(&bag);  // a lost bag costs nothing
  }
  // A failure returns at once; bags made up to then stay in the list and are released by the
  // destructor.
  int Make(int owner, TAG_LIST *edges, int namingId, int body) {
    for (int i = 0; edges && i < edges->count(); ++i) {
      const int e = (*edges)[i];
      // Zero tags and repeated edges are passed over, so an edge listed twice still has one bag.
      if (!e || std::any_of(bags_.begin(), bags_.end(), [e](const auto &b) { return b.first == e; })) continue;
      int bag = 0;
      if (KrMGetBodyFromEntity(e) == body) {
        const int status = KrMCreateEdgeBlendedFaceAttributeBag(owner, 0, e, namingId, &bag, body);
        if (status != 0) {
          TWPrintMessage("Error: KrMCreateEdgeBlendedFaceAttributeBag failed in %s: %d\n", kSource, __LINE__);
          return status;
        }
      }
      // An edge of another body is recorded too, with bag 0. Find can then tell an edge that was
      // listed without a bag, which fails the naming, from one that was not listed, which may
      // become a patch.
      bags_.emplace_back(e, bag);
    }
    return 0;
  }
  // The record of the edge: whether there is one, and its bag (0: none).
  bool Find(int edge, int *bag) const {
    for (const auto &[e, b] : bags_)
      if (e == edge) {
        *bag = b;
        return true;
      }
    return false;
  }

 private:
  std::vector<std::pair<int, int>> bags_;
};

QZ_FACE_check_o_t BlendFaceCheckOptions() {
  return QZ_FACE_check_o_t{.o_t_version = 2,
                           .max_faults = 5,
                           .tokens = {18282, 18291, 18303, 18311, 18321, 18331, 23651, 23661}};
}

// A blend face on a B-surface or an offset surface that the kernel finds faulty.
bool BlendFaceFaulty(int face) {
  // A face whose surface or class cannot be read counts as not faulty, as does one whose check
  // itself fails: the answer can raise a warning but does not stop the round.
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  if (QZ_FACE_ask_surf(face, &surf) != QZ_ERROR_no_errors || !surf ||
      QZ_ENTITY_ask_class(surf, &klass) != QZ_ERROR_no_errors)
    return false;
  if (klass != QZ_CLASS_bsurf && klass != QZ_CLASS_offset) return false;
  const QZ_FACE_check_o_t options = BlendFaceCheckOptions();
  int n = 0;
  TWKernelArray<QZ_check_fault_t> faults;
  return QZ_FACE_check(face, &options, &n, faults.out()) == QZ_ERROR_no_errors && n > 0;
}

// Blend faces of one surface (a chain rounded edge by edge) merge across the edges between them.
// Only the blend faces' own edges are offered, all in one call (the kernel works a body once per
// call): a merge over the whole body would also join the faces a flat's bend lines split. A merge
// that fails leaves the round as it is.
void DeleteRedundantBlendEdges(const std::vector<int> &faces) {
  std::vector<int> edges;
  for (int face : faces) {
    bool ok = false;
    const std::vector<int> own = TWTopologyOf(face, TWEdgeClass, &ok);
    if (ok) edges.insert(edges.end(), own.begin(), own.end());
  }
  // An edge between two blend faces is collected from both, so duplicates are taken out before the
  // call: edges 4, 7 and 7, 9 become 4, 7, 9.
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  if (!edges.empty() && QZ_TOPOL_delete_redundant_2(static_cast<int>(edges.size()), edges.data()) != QZ_ERROR_no_errors)
    TWPrintMessage("Error: QZ_TOPOL_delete_redundant failed in %s: %d\n", kSource, __LINE__);
}

// The patch's bind data: 1, then the moniker ids of its named neighbours in neighbour order.
int NamePatch(int owner, int patch, int namingId, int body, const std::vector<int> &named) {
  std::vector<int> neighbours;
  TAG_LIST around;
  if (!query_topology(patch, TWFaceClass, &around)) return kNeighboursUnknown;
  for (int f : around.to_vector())
    if (std::find(named.begin(), named.end(), f) != named.end()) neighbours.push_back(f);
  // One named neighbour or none is too little to identify the patch by, so it gets the default
  // attribute instead of bind data.
  if (neighbours.size() < 2) {
    const int status = KrMMNKRCreateEdgeBlendedPatchDefaultFaceAttribute(owner, patch, namingId, body);
    if (status != 0)
      TWPrintMessage("Error: KrMMNKRCreateEdgeBlendedPatchDefaultFaceAttribute failed in %s: %d\n", kSource,
                     __LINE__);
    return status;
  }
  // With neighbours whose ids are {11, 12} and {15}, the words become 1, 11, 12, 15 and are
  // registered as 16 bytes. Changing the neighbour order changes the data.
  std::vector<int> words{1};
  for (int f : neighbours) {
    int n = 0;
    int *ids = nullptr;
    if (KrMMNKRGetFaceMonikerIds(f, owner, &n, &ids) >= 0) words.insert(words.end(), ids, ids + n);
    KrMMNKRFreeMonikerIds(&ids);  // a neighbour whose ids cannot be read adds none
  }
  if (KrMMNKRCreateUnknownEntityAttribute(owner, patch, kPatchBindFunction, kZeroIdentifier, namingId,
                                          static_cast<int>(4 * words.size()), words.data(), 1, body) < 0) {
    TWPrintMessage("Error: KrMMNKRCreateUnknownEntityAttribute failed in %s: %d\n", kSource, __LINE__);
    return kInternalFailure;
  }
  return 0;
}

int RegisterSurfEdgeBlend(int owner, int entity, int namingId, const std::vector<unsigned char> &bytes) {
  return KrMMNKRCreateUnknownEntityAttribute(owner, entity, kSurfEdgeBlendFunction, kZeroIdentifier, namingId,
                                             static_cast<int>(bytes.size()), bytes.data(), 0, 0);
}

// The byte order is fixed here and does not depend on the machine: 258 is written as 2, 1, 0, 0.
// The cast to unsigned gives negative values a defined pattern, so -1 becomes four bytes of 255.
void AppendLittleEndian(std::vector<unsigned char> *bytes, int value) {
  for (int b = 0; b < 4; ++b) bytes->push_back(static_cast<unsigned char>((static_cast<unsigned>(value) >> (8 * b)) & 0xFFu));
}


// The kernel's version tokens, and for each feature type the version below which each applies
// (0: never); a type not listed, or a version at or above every bound, keeps kDefaultVersionToken.
constexpr int kDefaultVersionToken = 22192;
// Position i here belongs to bounds[i] of every rule; the two must be extended or reordered
// together.
constexpr int kVersionTokens[10] = {22190, 22193, 22194, 22195, 22198, 22199, 23810, 23811, 23812, 23813};
// The bounds in a row must not decrease, because the search stops at the first one above the
// version. A bound equal to the one before it is therefore never the one chosen, as with the two
// 1s of type 85.
struct VersionRule {
  int type;
  unsigned bounds[10];
  unsigned olderWalls;    // below it the older wall token
  unsigned olderNaming;   // below it unnamed source edges fail the naming
};
constexpr VersionRule kVersionRules[] = {
    {10, {2, 7, 9, 12, 16, 17, 19, 21, 22, 23}, 6, 13},  {88, {1, 4, 5, 8, 10, 11, 13, 14, 15, 16}, 2, 9},
    {58, {4, 8, 9, 11, 13, 14, 16, 17, 18, 19}, 5, 12}, {51, {4, 8, 10, 12, 15, 16, 18, 19, 22, 23}, 5, 13},
    {52, {4, 8, 10, 12, 15, 16, 18, 19, 22, 23}, 5, 13}, {24, {2, 5, 6, 8, 11, 12, 14, 15, 18, 19}, 3, 9},
    {9, {2, 7, 8, 10, 13, 14, 15, 16, 17, 18}, 4, 11},   {85, {0, 1, 1, 3, 6, 7, 9, 10, 12, 14}, 0, 4},
    {119, {0, 0, 0, 3, 6, 7, 9, 10, 11, 13}, 0, 5},      {114, {0, 0, 0, 2, 4, 5, 7, 8, 9, 10}, 0, 3},
};

const VersionRule *RuleOf(int featureType) {
  for (const VersionRule &r : kVersionRules)
    if (r.type == featureType) return &r;
  return nullptr;
}

std::vector<KrMFixBlendsCall> *gRecordedCalls = nullptr;

}  // namespace

// Type 10 at version 8 passes the bounds 2 and 7 and stops at 9, which gives token 22194. It is
// past the wall bound 6 and takes 22711, but below the naming bound 13 and takes 23340. At version
// 23 no bound is larger and the default 22192 stays. A type without a rule gets the default token
// and both newer settings.
QZ_BODY_fix_blends_o_t KrMRoundFixBlendsOptions(unsigned version, int featureType, int flag) {
  const VersionRule *rule = RuleOf(featureType);
  int versionToken = kDefaultVersionToken;
  for (int i = 0; rule && i < 10; ++i)
    if (rule->bounds[i] > version) {
      versionToken = kVersionTokens[i];
      break;
    }
  const bool newerWalls = !rule || version >= rule->olderWalls;
  const bool newerNaming = !rule || version >= rule->olderNaming;
  // Starts from zeroes, so the setback and fixed entity fields stay empty until the caller fills
  // them.
  QZ_BODY_fix_blends_o_t o{};
  o.o_t_version = 22;
  o.tokens_1[0] = 21040;
  o.tokens_1[1] = 21050;
  o.tokens_1[2] = 21060;
  o.token_2 = 21771;
  o.flag_2 = 1;
  o.angular_tolerance = 0.08726646259971647;  // 5 degrees
  o.version_token = versionToken;
  o.tolerance = tw::kPointTolerance;
  o.tokens_3[0] = 22380;
  o.tokens_3[1] = newerWalls ? 22711 : 22710;
  o.tokens_3[2] = 22720;
  // The flag has an effect only together with the newer walls; below that bound the token is 22991
  // whatever the flag says.
  o.tokens_4[0] = flag && newerWalls ? 22993 : 22991;
  o.tokens_4[1] = 23124;
  o.token_5 = 23130;
  o.tokens_6[0] = 18440;
  o.tokens_6[1] = 18471;
  o.tokens_6[2] = 23123;
  o.tokens_6[3] = newerNaming ? 23341 : 23340;
  o.tokens_7[0] = 24130;
  o.tokens_7[1] = 24210;
  return o;
}

// The sink is borrowed, not owned: it must outlive the recording, and passing null ends it.
void KrMTestRecordFixBlendsCalls(std::vector<KrMFixBlendsCall> *sink) { gRecordedCalls = sink; }

// Returns 0, the status of the failing step, the kernel's blend fault as it stands, or one of the
// local codes 9999 and 5016. A failure in the naming comes after the blend, so the body has
// already been changed by then.
int KrMFixBlendsAndNameRoundFaces(int namingOwner, TAG_LIST *edges, int body, int namingId, int *warning,
                                  int nSetbacks, const int *setbackEdges, const unsigned char *setbackEnds,
                                  const double *setbackDistances, unsigned version, int featureType, int flag,
                                  TAG_LIST *blendFaces, const int *fixFlag, const void *, TAG_LIST *fixedEntities) {
  // Must be filled before the blend and live until the faces are named: the edges are gone by then
  // and the bags hold what is left of their names.
  EdgeBags bags;
  int status = bags.Make(namingOwner, edges, namingId, body);
  if (status != 0) return status;
  QZ_BODY_fix_blends_o_t options = KrMRoundFixBlendsOptions(version, featureType, flag);
  // Setbacks need a positive count and all three arrays; if one is missing the blend runs without
  // any.
  const bool withSetbacks = nSetbacks > 0 && setbackEdges && setbackEnds && setbackDistances;
  // The kernel options take the ends as int, so the bytes are widened into a vector. It is
  // declared at function level because the options keep a bare pointer into it until the blend
  // call; the fixed entities and their tokens below follow the same rule.
  std::vector<int> ends;
  if (withSetbacks) {
    ends.assign(setbackEnds, setbackEnds + nSetbacks);
    options.n_setbacks = nSetbacks;
    options.setback_edges = setbackEdges;
    options.setback_ends = ends.data();
    options.setback_distances = setbackDistances;
  }
  options.flag_3 = fixFlag && *fixFlag == kKrMRoundFixFlagRequest ? 1 : 0;
  std::vector<QZ_tag_t> fixed;
  for (int i = 0; fixedEntities && i < fixedEntities->count(); ++i)
    if ((*fixedEntities)[i]) fixed.push_back((*fixedEntities)[i]);
  // One token per fixed entity, all alike, since the kernel reads the two arrays in parallel.
  const std::vector<int> fixedTokens(fixed.size(), kKrMFixedEntityToken);
  if (!fixed.empty()) {
    options.n_fixed = static_cast<int>(fixed.size());
    options.fixed_entities = fixed.data();
    options.fixed_tokens = fixedTokens.data();
  }
  // Recorded before the call, so a blend that fails is in the record too. The arrays are copied
  // separately because the pointers inside the stored options end with this function.
  if (gRecordedCalls)
    gRecordedCalls->push_back({.options = options,
                               .fixedEntities = std::vector<int>(fixed.begin(), fixed.end()),
                               .setbackEdges = withSetbacks ? std::vector<int>(setbackEdges, setbackEdges + nSetbacks)
                                                            : std::vector<int>{},
                               .setbackEnds = ends,
                               .setbackDistances = withSetbacks ? std::vector<double>(setbackDistances,
                                                                                      setbackDistances + nSetbacks)
                                                                : std::vector<double>{}});

  TWFixedBlends made;
  status = TWFixBlends(TWWideString(), body, options, &made);
  if (status != 0) {
    TWPrintMessage("Error: QZ_BODY_fix_blends failed in %s: %d\n", kSource, __LINE__);
    return status;
  }
  // The call can succeed and still report a blend fault, so the fault is tested apart from the
  // status.
  if (made.fault != QZ_blend_fault_no_fault_c) return made.fault;
  const std::vector<int> &faces = made.faces;
  const int n = static_cast<int>(faces.size());
  if (n == 0) {
    TWPrintMessage("Error: Blend Faces being returned are 0. %s: %d\n", kSource, __LINE__);
    return kInternalFailure;
  }
  // Handed over before the checks and the naming, so the caller has the faces even if a later step
  // fails.
  if (blendFaces) blendFaces->add(faces.data(), n);
  for (int face : faces) {
    if (!BlendFaceFaulty(face)) continue;
    if (warning) *warning = kKrMRoundWarningBadBlendFace;
    TWPrintMessage("Warning : Problem with the blend faces created. %s: %d\n", kSource, __LINE__);
  }

  const bool unnamedAsPatches = options.tokens_6[3] == kUnnamedEdgesAsPatches;
  std::vector<int> named, patches;
  for (int i = 0; i < n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    // A face beyond the end of the counts is treated as an ordinary blend face, not as a patch.
    const bool patch = k < made.underCounts.size() && made.underCounts[k] >= kPatchUnderCount;
    int bag = 0;
    // A face under three or more faces is a patch without any look at the bags. Otherwise, an
    // unlisted edge makes a patch under token 23341; under 23340 the bag stays 0 and the next test
    // ends the naming with 9999.
    if (patch || (!bags.Find(made.topols[k], &bag) && unnamedAsPatches)) {
      patches.push_back(faces[k]);
      continue;
    }
    int cookie = 0;
    if (!bag || KrMMNKRGetBagCookie(bag, &cookie) != 0 || !cookie) return kInternalFailure;
    status = KrMMNKRPostMonikerAttributeCookie(faces[k], namingId, cookie);
    if (status != 0) {
      TWPrintMessage("Error: KrMMNKRPostMonikerAttributeCookie failed in %s: %d\n", kSource, __LINE__);
      return status;
    }
    named.push_back(faces[k]);
  }
  // Patches wait for this second pass because their bind data is built from named neighbours, and
  // the list of those is complete only now.
  for (int patch : patches) {
    status = NamePatch(namingOwner, patch, namingId, body, named);
    if (status != 0) return status;
  }
  // Merging comes last because it can remove topology, and the naming above needs the face tags as
  // the blend returned them.
  DeleteRedundantBlendEdges(faces);
  return 0;
}

int KrMRegisterSurfEdgeBlendByIds(int namingOwner, int face, int namingId, int found, const std::vector<int> &ids) {
  // The second byte tells the three record layouts apart: 1 here for a list of ids, 0 for a
  // flagged value, 2 for a kind. With found set and the single id 258 the record is 1, 1, 1, 2, 1,
  // 0, 0.
  std::vector<unsigned char> bytes{1, 1, static_cast<unsigned char>(found ? 1 : 0)};
  for (int id : ids) AppendLittleEndian(&bytes, id);
  if (KrMMNKRPrepareEntity(face, 1) != 0) return -1;
  return RegisterSurfEdgeBlend(namingOwner, face, namingId, bytes);
}

int KrMRegisterSurfEdgeBlendValue(int namingOwner, int entity, int namingId, int flag, int value) {
  std::vector<unsigned char> bytes{1, 0, static_cast<unsigned char>(flag ? 1 : 0)};
  AppendLittleEndian(&bytes, value);
  // The entity is prepared before anything is registered on it; a failure there gives -1 and
  // leaves no record.
  if (KrMMNKRPrepareEntity(entity, 1) != 0) return -1;
  return RegisterSurfEdgeBlend(namingOwner, entity, namingId, bytes);
}

int KrMRegisterSurfEdgeBlendKind(int namingOwner, int entity, int namingId, bool a, bool b, int value) {
  // The two flags are packed as bits, a worth 2 and b worth 1: a alone gives 2, both give 3,
  // neither gives 0.
  const unsigned char kind = a && b ? 3 : (a ? 2 : (b ? 1 : 0));
  std::vector<unsigned char> bytes{1, 2, kind};
  AppendLittleEndian(&bytes, value);
  return RegisterSurfEdgeBlend(namingOwner, entity, namingId, bytes);
}
