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
  // every report whose turn has come.
  void finish(size_t file, std::string text);

 private:
  std::mutex lock_;
  std::vector<std::string> texts_;
  std::vector<bool> done_;
  size_t next_ = 0;
};

}  // namespace orv::orvc
