#include "orvc/orderedReports.h"

#include <utility>

#include "orvc/report.h"

namespace orv::orvc {

void OrderedReports::finish(size_t file, std::string text) {
  std::lock_guard<std::mutex> hold(lock_);
  texts_[file] = std::move(text);
  done_[file] = true;
  while (next_ < done_.size() && done_[next_]) {
    if (!texts_[next_].empty()) say(texts_[next_]);
    std::string().swap(texts_[next_]);
    ++next_;
  }
}

}  // namespace orv::orvc
