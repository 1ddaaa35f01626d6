#include "maint/failure.h"

namespace orven {

// Out of line: the messages are built on the cold paths, which need not
// carry a copy of this each.
Status own_failure(Failure kind, std::string_view file, std::string_view what) {
  return Status::own(static_cast<int>(kind), std::string(file), std::string(what));
}

Status failure_in(const Status& why, Failure kind, std::string_view file, std::string_view what) {
  return why.in_context(std::string(file), std::string(what)).of_kind(static_cast<int>(kind));
}

}  // namespace orven
