// Names of exceptions for the programs' "Thrown <type>" message.
#pragma once

#include <exception>
#include <string>

namespace orven {

// The readable name of the exception's type.
std::string exception_type_name(const std::exception& e);

}  // namespace orven
