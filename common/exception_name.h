// Names of exceptions for the programs' "Thrown <type>" message.
#pragma once

#include <exception>
#include <string_view>

namespace orven {

// The readable name of the exception's type. Nothing is allocated: the
// message may have to be written because memory ran out.
std::string_view exception_type_name(const std::exception& e);

}  // namespace orven
