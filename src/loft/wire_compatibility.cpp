#include "loft/wire_compatibility.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "diagnostics/services.h"
#include "loft/loft_profile.h"

namespace {

// Vertices of one profile closer than this (as a fraction of the other's edge) to a vertex of
// the other are already there: ten times the common tolerance.
constexpr double kSameVertexFraction = 1e-4;

bool Fractions(const KrMLoftProfile &p, std::vector<double> *f) {
  f->assign(p.count + 1, 0.0);
  return KrMGetProfileLengthFractions(&p, f->data()) == TW_OK;
}

// The containing edge k (1..n) of x in the fractions g, and the local fraction within edge k - 1.
void Locate(double x, const std::vector<double> &g, int *k, double *t) {
  const int n = static_cast<int>(g.size()) - 1;
  *k = n;
  for (int i = 1; i <= n; ++i)
    if (x < g[i]) {
      *k = i;
      break;
    }
  *t = (x - g[*k - 1]) / (g[*k] - g[*k - 1]);
}

// Imprints on `onto` the chosen interior vertices of `from` (fractions f), each at its local
// fraction in the edge of `onto` that contains it.
int ImprintAt(KrMLoftProfile *onto, const std::vector<double> &f, const std::vector<double> &g,
              const std::vector<int> &chosen) {
  if (chosen.empty()) return TW_OK;
  std::vector<int> edges;
  std::vector<double> locals;
  for (int v : chosen) {
    int k = 0;
    double t = 0.0;
    Locate(f[v], g, &k, &t);
    int edge = 0;
    if (KrMGetProfileEdge(k - 1, onto, &edge)) return TW_E_FAIL;
    edges.push_back(edge);
    locals.push_back(t);
  }
  return KrMImprintPointsOnProfile(onto, static_cast<int>(edges.size()), edges.data(), locals.data()) ? TW_E_FAIL
                                                                                                     : TW_OK;
}

// The `want` interior vertices of `rich` nearest the middle of an edge of `poor`, imprinted on
// `poor`.
int TransferNearestToMiddles(const KrMLoftProfile &rich, KrMLoftProfile *poor, int want) {
  std::vector<double> f, g;
  if (!Fractions(rich, &f) || !Fractions(*poor, &g)) return TW_E_FAIL;
  const int m = rich.count;
  std::vector<double> score(m, 0.0);
  for (int v = 1; v < m; ++v) {
    int k = 0;
    double t = 0.0;
    Locate(f[v], g, &k, &t);
    score[v] = std::fabs(t - 0.5);
  }
  std::vector<int> chosen;
  std::vector<bool> taken(m, false);
  for (int n = 0; n < want; ++n) {
    double best = 2.0;
    int pick = 0;
    for (int v = 1; v < m; ++v)
      if (!taken[v] && score[v] < best) best = score[v], pick = v;
    if (!pick) break;
    taken[pick] = true;
    chosen.push_back(pick);
  }
  return ImprintAt(poor, f, g, chosen);
}

// Every interior vertex of `from` that no vertex of `onto` already stands at, imprinted on `onto`.
int TransferMissing(const KrMLoftProfile &from, KrMLoftProfile *onto) {
  std::vector<double> f, g;
  if (!Fractions(from, &f) || !Fractions(*onto, &g)) return TW_E_FAIL;
  std::vector<int> chosen;
  for (int v = 1; v < from.count; ++v) {
    int k = 0;
    double t = 0.0;
    Locate(f[v], g, &k, &t);
    if (std::fabs(std::fabs(t - 0.5) - 0.5) > kSameVertexFraction) chosen.push_back(v);
  }
  return ImprintAt(onto, f, g, chosen);
}

bool AllEqual(int count, const KrMLoftProfile *profiles) {
  for (int i = 1; i < count; ++i)
    if (profiles[i].count != profiles[0].count) return false;
  return true;
}

int Traced(int status) {
  if (status) TWTraceError(0, 0, status, nullptr, __FILE__, __LINE__, "KrMMakeWiresCompatibleBothWays");
  return status;
}

}  // namespace

int KrMMakeWiresCompatible(int count, KrMLoftProfile *profiles) {
  if (count < 1 || !profiles) {
    TWPrintMessage("Bad Input : KrMMakeWiresCompatible\n");
    return TW_E_INVALIDARG;
  }
  int n = profiles[0].count;
  for (int i = 1; i < count; ++i) {
    const int m = profiles[i].count;
    if (m == n) continue;
    if (m > n) {
      for (int j = 0; j < i; ++j)
        if (TransferNearestToMiddles(profiles[i], &profiles[j], m - n)) return TW_E_FAIL;
      n = m;
    } else if (TransferNearestToMiddles(profiles[i - 1], &profiles[i], n - m)) {
      return TW_E_FAIL;
    }
  }
  return TW_OK;
}

int KrMMakeWiresCompatibleBothWays(int count, KrMLoftProfile *profiles, bool closed) {
  if (count < 1 || !profiles) return Traced(TW_E_INVALIDARG);
  if (AllEqual(count, profiles)) return TW_OK;
  for (int j = 1; j < count; ++j)
    if (TransferMissing(profiles[j - 1], &profiles[j])) return Traced(TW_E_FAIL);
  if (closed && profiles[0].count != profiles[count - 1].count) {
    const KrMLoftProfile &last = profiles[count - 1];
    std::vector<int> copy(last.entities, last.entities + last.count);
    const int direction = profiles[0].direction;
    if (KrMMakeLoftProfile(static_cast<int>(copy.size()), copy.data(), direction, &profiles[0]))
      return Traced(TW_E_OUTOFMEMORY);
  }
  if (AllEqual(count, profiles)) return TW_OK;
  for (int k = count - 1; k >= 1; --k)
    if (TransferMissing(profiles[k], &profiles[k - 1])) return Traced(TW_E_FAIL);
  return TW_OK;
}
