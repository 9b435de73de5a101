#include "contourflange/chained_flange_naming.h"

#include "base/common.h"
#include "contourflange/contour_flange_body.h"
#include "contourflange/new_bend_factor.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/temp_index_attribute.h"
#include "taglist/tag_list.h"

namespace {

constexpr const char *kChainBindFunction = "KrMChainedContourFlangeBpFun";
constexpr int kStartFaceCode = 203;
constexpr int kFarFaceCode = 204;

int RegisterChainBindData(int namingContext, int face, int partBody, int token, int code) {
  KrMBindRecord record;
  for (int word : {1, 2, token, 2, code, 0, 0}) record.Append(word);
  static constexpr unsigned char kZeroIdentifier[16] = {};
  const int st = KrMRegisterBindData(namingContext, face, kChainBindFunction, kZeroIdentifier, 0, record.Length(),
                                     record.bytes, 1, partBody);
  return st < 0 ? TW_E_FAIL : TW_OK;
}

}  // namespace

int TWSMNameChainedFlangeFaces(int flangeBody, int partBody, int connectEdge, int namingContext) {
  int token = 0;
  if (KrMGetMonikerTableAttribute(connectEdge, &token, nullptr) != 0) return TW_E_FAIL;
  TAG_LIST starts, fars;
  if (KrMSMFindAttributeWithThisId(flangeBody, TWSMCFStartFace, &starts) < 0 ||
      KrMSMFindAttributeWithThisId(flangeBody, TWSMCFEndFace, &fars) < 0)
    return TW_E_FAIL;
  for (int f : fars.to_vector())
    if (f && RegisterChainBindData(namingContext, f, partBody, token, kFarFaceCode) != TW_OK) return TW_E_FAIL;
  for (int f : starts.to_vector())
    if (f && fars.find(f) < 0 && RegisterChainBindData(namingContext, f, partBody, token, kStartFaceCode) != TW_OK)
      return TW_E_FAIL;
  return TWSMConvertTemporaryMarksToIndexMarks(flangeBody);
}
