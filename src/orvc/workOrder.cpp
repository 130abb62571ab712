#include "orvc/workOrder.h"

#include <string_view>

namespace orv::orvc {

namespace {

// A source's folder, as its path spells it: everything before the last '/'.
std::string_view folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash);
}

}  // namespace

std::vector<size_t> alternateFolders(const std::vector<Job>& jobs) {
  // Where each folder's files begin; a folder's files are contiguous.
  std::vector<size_t> folderStarts;
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (i == 0 || folderOf(jobs[i].source) != folderOf(jobs[i - 1].source))
      folderStarts.push_back(i);
  }
  folderStarts.push_back(jobs.size());
  std::vector<size_t> order;
  order.reserve(jobs.size());
  for (size_t round = 0; order.size() < jobs.size(); ++round) {
    for (size_t folder = 0; folder + 1 < folderStarts.size(); ++folder) {
      size_t file = folderStarts[folder] + round;
      if (file < folderStarts[folder + 1]) order.push_back(file);
    }
  }
  return order;
}

}  // namespace orv::orvc
