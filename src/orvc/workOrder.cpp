#include "orvc/workOrder.h"

namespace orv::orvc {

std::vector<size_t> alternateFolders(const std::vector<std::filesystem::path>& files) {
  // Where each folder's files begin; a folder's files stand together.
  std::vector<size_t> folderStarts;
  for (size_t i = 0; i < files.size(); ++i) {
    if (i == 0 || files[i].parent_path() != files[i - 1].parent_path()) folderStarts.push_back(i);
  }
  folderStarts.push_back(files.size());
  std::vector<size_t> order;
  order.reserve(files.size());
  for (size_t round = 0; order.size() < files.size(); ++round) {
    for (size_t folder = 0; folder + 1 < folderStarts.size(); ++folder) {
      size_t file = folderStarts[folder] + round;
      if (file < folderStarts[folder + 1]) order.push_back(file);
    }
  }
  return order;
}

}  // namespace orv::orvc
