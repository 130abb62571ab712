#include "orv/diagnostics.h"

namespace orv {

std::string describeFailure(const Failure& failure, const FailureContext& context) {
  std::string report(context.path);
  report.append(": error: ").append(failure.what()).append("\n");
  return report;
}

}  // namespace orv
