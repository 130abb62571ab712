// What the workers of a folder run have to say about each file, written out in the order of the
// files whatever order they finish in, so that a run's messages do not depend on its timing.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace orv::orvc {

class OrderedReports {
 public:
  explicit OrderedReports(size_t files) : texts_(files), done_(files, false) {}

  // Takes the report of file number `file` (empty when there is nothing to say) and writes out
  // every report whose turn has come. One worker at a time writes, outside the lock: the others
  // leave their reports for it and go on to their next file instead of waiting for the write.
  void finish(size_t file, std::string text);

 private:
  std::mutex lock_;
  std::vector<std::string> texts_;
  std::vector<bool> done_;
  size_t next_ = 0;
  bool writing_ = false;  // a worker is writing reports out
};

}  // namespace orv::orvc
