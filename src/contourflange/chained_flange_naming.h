// Names of the faces of a later flange of a chain: its start and far end faces are named after
// the chain's connect edge, so that they keep their names when the chain is built again.
#pragma once

// Kinds of the chained flange's bind data: the source's name pairs, or four words of the caller.
inline constexpr int kTWSMChainBindPairs = 1;
inline constexpr int kTWSMChainBindWords = 2;

struct TWSMChainBindRequest {
  int namingOwner;
  int entity;      // the named entity
  int namingTag;   // passed through to the registration
  int body;        // passed through to the registration
  int words[4];    // kind 2: a1..a4
  int source;      // the entity whose moniker-table value the data carries; 0 registers nothing
  int kind;        // 1 or 2
  int pairSource;  // kind 1: the entity whose name pairs are carried
};
// Files "KrMChainedContourFlangeBpFun" bind data on the entity: kind 2 {1, 2, value, a1..a4};
// kind 1 {1, 1, value, n, then -1 and the second value of each of the pair source's n name pairs}.
// 0 (also for a null source: nothing filed), 0x80070057 for a null entity or another kind (a
// record of no words names nothing), 0x80004005 when kind 1
// has no pair source or its pairs cannot be read, the source has no moniker-table value or the
// registration fails.
[[nodiscard]] int TWSMRegisterChainedContourBindData(const TWSMChainBindRequest &request);
// The per-edge builder's name for it.
[[nodiscard]] inline int TWSMRegisterChainedFlangeBindData(const TWSMChainBindRequest &request) {
  return TWSMRegisterChainedContourBindData(request);
}

// The end faces (marked 10005 and 10221) of the flange body get the chain's bind data {1, 2, the
// connect edge's token, 2, 203 for the start face or 204 for the far one (204 for a face that is
// both), 0, 0}; the body's face markers become index values as for the first flange. 0, or
// 0x80004005 when the connect edge carries no token or a registration or marker fails.
[[nodiscard]] int TWSMNameChainedFlangeFaces(int flangeBody, int partBody, int connectEdge, int namingContext);
