// The per-file reports of a folder run's workers, written in file order whatever order the workers
// finish in, so a run's output does not depend on timing.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace orv::orvc {

class OrderedReports {
 public:
  explicit OrderedReports(size_t files) : texts_(files), done_(files, false) {}

  // Stores the report of file `file` (empty: nothing to say) and writes every report that is now
  // next in order. One worker writes at a time, outside the lock; the others hand it their reports
  // and go on to their next file instead of waiting on the write.
  void finish(size_t file, std::string text);

 private:
  std::mutex lock_;
  std::vector<std::string> texts_;
  std::vector<bool> done_;
  size_t next_ = 0;
  bool writing_ = false;  // a worker is writing reports
};

}  // namespace orv::orvc
