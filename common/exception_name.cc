#include "common/exception_name.h"

#include <new>
#include <stdexcept>
#include <typeinfo>

namespace orven {

std::string_view exception_type_name(const std::exception& e) {
  // The standard library's mangled names are not for reading; name the
  // types that the tables can throw.
  if (typeid(e) == typeid(std::bad_alloc)) return "std::bad_alloc";
  if (typeid(e) == typeid(std::bad_array_new_length)) return "std::bad_array_new_length";
  if (typeid(e) == typeid(std::length_error)) return "std::length_error";
  return typeid(e).name();
}

}  // namespace orven
