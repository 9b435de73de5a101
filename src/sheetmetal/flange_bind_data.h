// Bind data of flanges and bends: the short records of little-endian 32-bit words, version
// first, that a feature files on each new face under the name of the host's bind function, so
// that the host can bind its references again after a recompute.
// (Lives here until the flange folder takes it over with the rest of its features.)
#pragma once

#include <cstdint>
#include <vector>

inline constexpr const char *kKrMFlangeBindFunction = "KrMFlangeBpFunc";
inline constexpr const char *kKrMNewBRBindFunction = "KrMNewBRBpFunc";
inline constexpr const char *kKrMFlangeOffsetBindFunction = "KrMFlangeOffsetBpFunc";

// The longest record of these writers, in words.
inline constexpr int kKrMBindRecordMaxWords = 7;

// A record under construction: words appended in order, bytes little-endian.
struct KrMBindRecord {
  int count = 0;
  unsigned char bytes[4 * kKrMBindRecordMaxWords] = {};
  void Append(std::int32_t word);
  [[nodiscard]] int Length() const { return 4 * count; }
};

// The "KrMFlangeBpFunc" record: version 3 when extra2 is non-zero (extra1 then written even
// when 0), else 2 when extra1 is non-zero, else 1.
KrMBindRecord KrMMakeFlangeBindRecord(int family, int variant, int role, int extra1, int extra2);
// The "KrMNewBRBpFunc" record: version 1, kind, variant, end, position, reference, and for kind
// 6 the source name as a seventh word.
KrMBindRecord KrMMakeNewBRBindRecord(int kind, int variant, int end, int position, int reference, int sourceName);

// Writers: the record registered on the entity; 0 or a negative code. The flange writer gives
// 0x80004005 for a failed registration; the new-bend-relief writer of kind 6 gives 0x80004005,
// without registering, when the source entity's moniker-table value cannot be read.
[[nodiscard]] int KrMRegisterFlangeBindData(int entity, int namingTag, int body, int family, int variant, int role,
                              int namingOwner, int extra1, int extra2);
// Every face of the tool, in the kernel's face order, gets the flange record {1, 7, 7, kind}
// with the kinds 704, 705, ... on the part body; 0 or the first failing registration's code,
// 0x80004005 when the faces cannot be listed.
[[nodiscard]] int KrMBindBodyFacesSequentially(int tool, int body, int namingOwner, int namingTag);
[[nodiscard]] int KrMRegisterNewBRBindData(int entity, int namingTag, int body, int kind, int variant, int end, int position,
                             int namingOwner, int reference, int sourceEntity);
[[nodiscard]] int KrMRegisterFlangeOffsetBindData(int entity, int namingTag, int body, int word1, int word2, int word3,
                                    int namingOwner, int word4);

// Names the two caps (roles 10002 and 10003) and every side face met by a cap edge that carries
// a temporary marker (role: the marker's value) of a body swept from a profile; extra 1 is the
// source entity's moniker-table value (0 without one).
[[nodiscard]] int KrMBindFlangeSweepFaces(int sweptBody, int namingTag, int body, int cap1, int cap2, int variant,
                            int namingOwner, int sourceEntity);
// Names the faces of a new bend by the temporary markers the bend placed on them.
[[nodiscard]] int KrMBindNewBendFaces(int bendBody, int namingTag, int body, int namingOwner, int extra1, int extra2, int extra3);

// Binds every face of the body that has no persistent name yet as a flange face (role 101, or
// 102 for the face a thickened sheet came from, marked 10021); 0, or 0x80004005 when the face
// query or a registration fails.
[[nodiscard]] int KrMBindUnnamedFaces(int body, int namingOwner, int namingTag);
// The same for the listed faces, bound as faces of the body named (which need not hold them).
[[nodiscard]] int KrMBindUnnamedFaces(const std::vector<int> &faces, int body, int namingOwner, int namingTag);
