/*
 * Builds short word records and registers them on faces so that each face carries a role the host
 * can bind to again. The makers lay out the words, the KrMRegister functions pass them with the
 * host's bind function name to one common Register, and the KrMBind functions choose faces and
 * roles. Roles come from temporary markers on edges or faces, from the cap a face is, or from a
 * face's place in a list, so the markers must still be present when binding runs. A failure part
 * way ends the pass and leaves earlier registrations in place.
 */
#include "sheetmetal/flange_bind_data.h"

#include <qz/qz.h>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "featurecore/bind_data_writer.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/marker_attributes.h"
#include "taglist/tag_list.h"

#include <utility>

namespace {

constexpr int kFlangeFamily = 1;
constexpr int kNewReliefKindWithSource = 6;

int Register(int namingOwner, int entity, const char *bindFunction, int namingTag, const KrMBindRecord &record,
             int body) {
  const unsigned char identifier[16] = {};
  return KrMRegisterBindData(namingOwner, entity, bindFunction, identifier, namingTag, record.Length(), record.bytes,
                             1, body);
}

// The source entity's moniker-table value: 0 without a source or when it has none; a negative
// code when it cannot be read.
int SourceTableValue(int sourceEntity, int *value) {
  *value = 0;
  if (!sourceEntity) return TW_OK;
  const int status = KrMGetMonikerTableAttribute(sourceEntity, value, nullptr);
  if (status < 0) return status;
  // Status 1 counts as having no value, not as a failure; the zero then keeps extra 1 out of the
  // flange record, which stays at version 1.
  if (status == 1) *value = 0;
  return TW_OK;
}

// The faces of the body carrying the marker value; the search's status.
int MarkedFaces(int body, int value, TAG_LIST *faces) { return KrMSMFindAttributeWithThisId(body, value, faces); }

}  // namespace

void KrMBindRecord::Append(std::int32_t word) {
  // A word beyond the seventh is dropped and count stays put, so Length never exceeds the 28 bytes
  // of the buffer.
  if (count >= kKrMBindRecordMaxWords) return;
  // The write position is a byte offset: with two words already present the next one starts at
  // byte 8.
  int index = 4 * count;
  KrMAppendIntToByteBuffer(bytes, &index, word);
  ++count;
}

KrMBindRecord KrMMakeFlangeBindRecord(int family, int variant, int role, int extra1, int extra2) {
  KrMBindRecord record;
  // The version tells a reader how many words follow, so it has to agree with the two conditions
  // below. With extra1 0 and extra2 5 the record is {3, family, variant, role, 0, 5}, 24 bytes
  // long; the zero holds extra1's place.
  record.Append(extra2 ? 3 : extra1 ? 2 : 1);
  record.Append(family);
  record.Append(variant);
  record.Append(role);
  if (extra1 || extra2) record.Append(extra1);
  if (extra2) record.Append(extra2);
  return record;
}

KrMBindRecord KrMMakeNewBRBindRecord(int kind, int variant, int end, int position, int reference, int sourceName) {
  KrMBindRecord record;
  for (int word : {1, kind, variant, end, position, reference}) record.Append(word);
  if (kind == kNewReliefKindWithSource) record.Append(sourceName);
  return record;
}

int KrMRegisterFlangeBindData(int entity, int namingTag, int body, int family, int variant, int role,
                              int namingOwner, int extra1, int extra2) {
  const int status = Register(namingOwner, entity, kKrMFlangeBindFunction, namingTag,
                              KrMMakeFlangeBindRecord(family, variant, role, extra1, extra2), body);
  // Negative codes are folded into one, while zero and positive statuses reach the caller
  // unchanged.
  return status < 0 ? TW_E_FAIL : status;
}

int KrMRegisterNewBRBindData(int entity, int namingTag, int body, int kind, int variant, int end, int position,
                             int namingOwner, int reference, int sourceEntity) {
  int sourceName = 0;
  // Any non-zero status stops here, including the 1 that SourceTableValue accepts as no value.
  // Without a source entity the registration goes ahead with a source name of 0.
  if (kind == kNewReliefKindWithSource && sourceEntity &&
      KrMGetMonikerTableAttribute(sourceEntity, &sourceName, nullptr) != 0)
    return TW_E_FAIL;
  return Register(namingOwner, entity, kKrMNewBRBindFunction, namingTag,
                  KrMMakeNewBRBindRecord(kind, variant, end, position, reference, sourceName), body);
}

int KrMRegisterFlangeOffsetBindData(int entity, int namingTag, int body, int word1, int word2, int word3,
                                    int namingOwner, int word4) {
  KrMBindRecord record;
  for (int word : {1, word1, word2, word3, word4}) record.Append(word);
  return Register(namingOwner, entity, kKrMFlangeOffsetBindFunction, namingTag, record, body);
}

int KrMBindFlangeSweepFaces(int sweptBody, int namingTag, int body, int cap1, int cap2, int variant,
                            int namingOwner, int sourceEntity) {
  int value = 0;
  int status = SourceTableValue(sourceEntity, &value);
  if (status < 0) return status;
  // The caps are named straight from the arguments; side faces have no argument and are found
  // through the marked edges below.
  for (const auto &[cap, role] : {std::pair{cap1, TWSMTabCapMarker1 + 0}, std::pair{cap2, TWSMTabCapMarker2 + 0}}) {
    status = KrMRegisterFlangeBindData(cap, namingTag, body, kFlangeFamily, variant, role, namingOwner, value, 0);
    if (status < 0) return TW_E_FAIL;
  }

  TAG_LIST edges;
  if (!query_topology(sweptBody, TWEdgeClass, &edges)) return TW_E_FAIL;
  for (int edge : edges.to_vector()) {
    int marker = 0;
    // Edges without a marker, such as those between two side faces, say nothing about a role and
    // are passed over.
    if (!KrMSMGetAttribute(edge, &marker)) continue;
    TAG_LIST faces;
    if (!query_topology(edge, TWFaceClass, &faces) || faces.valid_count() > 2) return TW_E_FAIL;
    // A marked edge must border one of the caps, since the side face is found as the one across
    // the edge from it. When neither cap is among its faces, the whole call fails.
    const int cap = faces.find(cap1) >= 0 ? cap1 : faces.find(cap2) >= 0 ? cap2 : 0;
    if (!cap) return TW_E_FAIL;
    const int side = TWSMGetOtherFaceOfEdge(edge, cap);
    if (!side) return TW_E_FAIL;
    status = KrMRegisterFlangeBindData(side, namingTag, body, kFlangeFamily, variant, marker, namingOwner, value, 0);
    if (status < 0) return TW_E_FAIL;
  }
  return status;
}

int KrMBindNewBendFaces(int bendBody, int namingTag, int body, int namingOwner, int extra1, int extra2, int extra3) {
  // How a step treats its search result: RegisterFirst takes the first face without looking at the
  // count, Fail demands exactly one, and Skip passes on when there is none but names only the
  // first of several.
  enum class Missing { RegisterFirst, Fail, Skip };
  struct Step {
    int marker, role, extra2;
    Missing missing;
    bool searchFailureIsOwn;  // a failed search ends with the search's own status
  };
  // The caller's extra2 and extra3 both land in the record's last word, for different markers.
  // With extra1 0 and extra3 9, the face marked 103 gets {3, 1, 1, 103, 0, 9}.
  const Step steps[] = {
      {kTWSMBendLine1Marker, 107, 0, Missing::RegisterFirst, false},
      {kTWSMBendLine2Marker, 108, 0, Missing::RegisterFirst, false},
      {kTWSMFillLayerMarker2, 102, 0, Missing::Fail, false},
      {kTWSMFillLayerMarker1, 101, 0, Missing::Skip, false},
      {105, 105, extra2, Missing::Skip, false},       {106, 106, extra2, Missing::Skip, true},
      {103, 103, extra3, Missing::Skip, true},        {104, 104, extra3, Missing::Skip, true},
  };
  int status = TW_OK;
  for (const Step &step : steps) {
    TAG_LIST faces;
    status = MarkedFaces(bendBody, step.marker, &faces);
    if (status < 0) return step.searchFailureIsOwn ? status : TW_E_FAIL;
    const int found = faces.valid_count();
    if (step.missing == Missing::Fail && found != 1) return TW_E_FAIL;
    if (step.missing == Missing::Skip && found == 0) continue;
    // A bend body always marks both end faces before naming; an unmarked one hands the null
    // face on, and the registration refuses it.
    status = KrMRegisterFlangeBindData(faces[0], namingTag, body, kFlangeFamily, 1, step.role, namingOwner, extra1,
                                       step.extra2);
    if (status < 0) return TW_E_FAIL;
  }
  // The status of the last step: its registration's, or its search's when that step was skipped.
  return status;
}

int KrMBindUnnamedFaces(int body, int namingOwner, int namingTag) {
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return TW_E_FAIL;
  return KrMBindUnnamedFaces(faces.to_vector(), body, namingOwner, namingTag);
}

int KrMBindUnnamedFaces(const std::vector<int> &faces, int body, int namingOwner, int namingTag) {
  // The sheet side of a thickened sheet is bound apart from the others.
  for (int face : faces) {
    // A face that already has a moniker keeps it, so binders that give particular roles belong
    // before this pass.
    if (KrMHasMoniker(face)) continue;
    int value = 0;
    const int role = KrMSMGetAttribute(face, &value) && value == kTWSMFillLayerMarker2 ? 102 : 101;
    // Stricter than the other loops here: a positive status also ends the pass, not just a
    // negative one.
    if (KrMRegisterFlangeBindData(face, namingTag, body, 1, 1, role, namingOwner, 0, 0) != 0) return TW_E_FAIL;
  }
  return TW_OK;
}

// The role is 704 plus the face's index, so a tool with five faces gets 704 to 708. The roles hold
// across recomputes only while the kernel lists the tool's faces in the same order.
int KrMBindBodyFacesSequentially(int tool, int body, int namingOwner, int namingTag) {
  constexpr int kRipFamily = 7, kFirstToolFaceKind = 704;
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(tool, &n, faces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  for (int i = 0; i < n; ++i)
    if (const int st = KrMRegisterFlangeBindData(faces[i], namingTag, body, kRipFamily, kRipFamily,
                                                 kFirstToolFaceKind + i, namingOwner, 0, 0);
        st < 0)
      return st;
  return TW_OK;
}
