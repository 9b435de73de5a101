/*
 * Packs a source entity's name pairs into a flat byte record and registers it on a face. The two
 * moniker-table functions read the table value from a holder entity and feed it to that
 * registration. They differ in what happens to the holder afterwards, so a caller naming several
 * faces from one holder uses the clearing function for the last face.
 */
#include "closecorner/corner_bind_data.h"

#include <cstdint>
#include <vector>

#include "base/common.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "moniker/name_pairs.h"

namespace {

constexpr unsigned char kZeroIdentifier[16] = {};
constexpr int kRecordVersion = 1;

// Writes the low byte first whatever the machine's own byte order: 601 (0x259) becomes 59 02 00
// 00. The unsigned copy keeps the shifts well defined for negative words.
void AppendWord(std::vector<unsigned char> *bytes, std::int32_t word) {
  const auto u = static_cast<std::uint32_t>(word);
  for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<unsigned char>((u >> (8 * i)) & 0xFFu));
}

}  // namespace

int KrMRegisterCloseCornerBindData(int owner, int source, int ownerId, int body, int tableValue, int kind, int code,
                                   int face) {
  int n = 0;
  // Called without buffers to learn the count; the second call fills arrays of that size. Only
  // negative statuses stop the naming.
  if (const int status = KrMAskEntityNameIdPairs(source, owner, 0, nullptr, nullptr, &n, 1); status < 0) return status;
  std::vector<int> firsts(static_cast<std::size_t>(n)), seconds(static_cast<std::size_t>(n));
  if (n > 0) {
    if (const int status = KrMAskEntityNameIdPairs(source, owner, n, firsts.data(), seconds.data(), &n, 1); status < 0)
      return status;
  }
  std::vector<unsigned char> record;
  // Five header words and two words per pair: three pairs give 20 + 24 = 44 bytes.
  record.reserve(20 + 8 * static_cast<std::size_t>(n));
  for (int word : {kRecordVersion, tableValue, kind, code, n}) AppendWord(&record, word);
  for (int i = 0; i < n; ++i) {
    AppendWord(&record, firsts[static_cast<std::size_t>(i)]);
    AppendWord(&record, seconds[static_cast<std::size_t>(i)]);
  }
  return KrMRegisterBindData(owner, face, kKrMCloseCornerBindFunction, kZeroIdentifier, ownerId,
                             static_cast<int>(record.size()), record.data(), 1, body);
}

int KrMNameFaceFromMonikerTable(int *face, int owner, int ownerId, int body, int source, int holder) {
  int table = 0;
  if (!face || KrMGetMonikerTableAttribute(holder, &table, nullptr) != 0) return TW_E_FAIL;
  return KrMRegisterCloseCornerBindData(owner, source, ownerId, body, table, 1, 601, *face);
}

int KrMBindFaceFromMonikerTable(int *face, int owner, int ownerId, int body, int source, int holder) {
  const int status = KrMNameFaceFromMonikerTable(face, owner, ownerId, body, source, holder);
  // The face is named; a holder whose attributes stay only names the next face again.
  if (status == 0) (void)TWSMDeleteMonikerTableAndMarkAttributes(holder);
  return status;
}
