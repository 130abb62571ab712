/*
 * Whichever worker finds nobody writing becomes the writer and drains the finished reports in file
 * order, starting at next_.
 */
#include "orvc/orderedReports.h"

#include <utility>

#include "orvc/report.h"

namespace orv::orvc {

void OrderedReports::finish(size_t file, std::string text) {
  std::unique_lock<std::mutex> hold(lock_);
  texts_[file] = std::move(text);
  done_[file] = true;
  if (writing_) return;
  writing_ = true;
  std::vector<std::string> ready;
  for (;;) {
    for (; next_ < done_.size() && done_[next_]; ++next_) {
      if (!texts_[next_].empty()) ready.push_back(std::move(texts_[next_]));
      std::string().swap(texts_[next_]);
    }
    // Checked under the lock after each write, so reports left meanwhile are not stranded when
    // writing_ is cleared.
    if (ready.empty()) break;
    hold.unlock();
    for (const std::string& report : ready) say(report);
    ready.clear();
    hold.lock();
  }
  writing_ = false;
}

}  // namespace orv::orvc
