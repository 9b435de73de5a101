/*
 * Files bind data on the end faces of a later chain flange, tied to the connect edge's
 * moniker-table value. The naming routine collects the marked faces and sends each through the
 * registration, which packs a record of 32-bit words into bytes. The body's marks are converted
 * last, because the face search depends on them. A failure stops the run at once, and nothing here
 * takes back records already registered.
 */
#include "contourflange/chained_flange_naming.h"

#include <cstdint>
#include <vector>

#include "base/common.h"
#include "featurecore/bind_data_writer.h"
#include "contourflange/contour_flange_body.h"
#include "contourflange/new_bend_factor.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "moniker/name_pairs.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/temp_index_attribute.h"
#include "taglist/tag_list.h"

namespace {

constexpr const char *kChainBindFunction = "KrMChainedContourFlangeBpFun";
constexpr int kStartFaceCode = 203;
constexpr int kFarFaceCode = 204;
constexpr int kEndFaceFamily = 2;

// Kind 2 carries the four words as given, so a far face ends up with {1, 2, token, 2, 204, 0, 0};
// the pair source is not looked at for this kind.
int RegisterEndFace(int namingContext, int face, int partBody, int connectEdge, int code) {
  return TWSMRegisterChainedFlangeBindData({.namingOwner = namingContext,
                                             .entity = face,
                                             .namingTag = 0,
                                             .body = partBody,
                                             .words = {kEndFaceFamily, code, 0, 0},
                                             .source = connectEdge,
                                             .kind = kTWSMChainBindWords,
                                             .pairSource = 0});
}

}  // namespace

int TWSMRegisterChainedContourBindData(const TWSMChainBindRequest &r) {
  // A record of no words is no bind data: other kinds are refused rather than filed empty.
  if (!r.entity || (r.kind != kTWSMChainBindPairs && r.kind != kTWSMChainBindWords)) return TW_E_INVALIDARG;
  // Tested after the entity and the kind, so a bad request is refused even when it has no source.
  if (!r.source) return TW_OK;
  int value = 0;
  if ((r.kind == kTWSMChainBindPairs && !r.pairSource) || KrMGetMonikerTableAttribute(r.source, &value, nullptr) != 0)
    return TW_E_FAIL;
  std::vector<std::int32_t> words;
  if (r.kind == kTWSMChainBindWords) {
    words = {1, kTWSMChainBindWords, value, r.words[0], r.words[1], r.words[2], r.words[3]};
  } else {
    int n = 0;
    // With no arrays and a size of 0 this call only asks for the number of pairs; the second call
    // fills arrays of exactly that size.
    if (KrMAskEntityNameIdPairs(r.pairSource, r.namingOwner, 0, nullptr, nullptr, &n, r.kind) != 0 || n < 0)
      return TW_E_FAIL;
    std::vector<int> firsts(n), seconds(n);
    int got = n;
    if (n > 0 &&
        (KrMAskEntityNameIdPairs(r.pairSource, r.namingOwner, n, firsts.data(), seconds.data(), &got, r.kind) != 0 ||
         got != n))
      return TW_E_FAIL;
    words = {1, kTWSMChainBindPairs, value, n};
    // Only the second values are filed. Two pairs with seconds 7 and 9 give {1, 1, value, 2, -1,
    // 7, -1, 9}.
    for (int second : seconds) words.insert(words.end(), {-1, second});
  }
  std::vector<unsigned char> bytes(4 * words.size() + 1);
  int length = 0;
  for (std::int32_t w : words) KrMAppendIntToByteBuffer(bytes.data(), &length, w);
  static constexpr unsigned char kZeroIdentifier[16] = {};
  return KrMRegisterBindData(r.namingOwner, r.entity, kChainBindFunction, kZeroIdentifier, r.namingTag, length,
                             bytes.data(), 1, r.body) < 0
             ? TW_E_FAIL
             : TW_OK;
}

int TWSMNameChainedFlangeFaces(int flangeBody, int partBody, int connectEdge, int namingContext) {
  int token = 0;
  // The token is not used here: reading it first makes a connect edge without one fail before any
  // face is named.
  if (!connectEdge || KrMGetMonikerTableAttribute(connectEdge, &token, nullptr) != 0) return TW_E_FAIL;
  TAG_LIST starts, fars;
  if (KrMSMFindAttributeWithThisId(flangeBody, kTWSMFlangeReferenceFallbackMarker, &starts) < 0 ||
      KrMSMFindAttributeWithThisId(flangeBody, TWSMCFEndFace, &fars) < 0)
    return TW_E_FAIL;
  for (int f : fars.to_vector())
    if (f && RegisterEndFace(namingContext, f, partBody, connectEdge, kFarFaceCode) != TW_OK) return TW_E_FAIL;
  // A face carrying both marks was already filed as far, so it is left out here and gets one
  // record only.
  for (int f : starts.to_vector())
    if (f && fars.find(f) < 0 && RegisterEndFace(namingContext, f, partBody, connectEdge, kStartFaceCode) != TW_OK)
      return TW_E_FAIL;
  return TWSMConvertTemporaryMarksToIndexMarks(flangeBody);
}
