#pragma once

// The feature stopwatch of the lofted flange and the gusset. It is a hook for
// timing feature calls that this library leaves empty: it keeps no time and
// writes nothing, so a feature may hold one for its whole call at no cost.
class KrMFeatureStopWatch {
 public:
  KrMFeatureStopWatch() = default;
  virtual ~KrMFeatureStopWatch() = default;
  KrMFeatureStopWatch(const KrMFeatureStopWatch &) = delete;
  KrMFeatureStopWatch &operator=(const KrMFeatureStopWatch &) = delete;

  virtual void Lap() = 0;
};

class KrMBooleanFeatureStopWatch final : public KrMFeatureStopWatch {
 public:
  void Lap() override {}

 private:
  // The two clocks a timing build would read; empty here.
  struct Clock {};
  Clock wall_;
  Clock cpu_;
};
