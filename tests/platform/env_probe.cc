// A test program: prints what the platform layer reports for the local date,
// the arguments and the variable ORVEN, one item a line, and ends with the
// number of arguments as its exit status. The end-to-end tests run it to see
// that a fixed "today", arguments and exit statuses reach a program through
// the test harness (and through Wine for the Windows build).
#include <string>

#include "platform/env.h"

namespace {

void two_digits(std::string& out, int n) {
  out += static_cast<char>('0' + n / 10 % 10);
  out += static_cast<char>('0' + n % 10);
}

}  // namespace

int main(int argc, char** argv) {
  orven::Env& env = orven::Env::system();
  const orven::CalendarDate today = env.local_date();
  std::string out = "date ";
  two_digits(out, today.day);
  out += '.';
  two_digits(out, today.month);
  out += '.';
  out += std::to_string(today.year);
  out += '\n';
  const std::vector<std::string> args = orven::program_arguments(argc, argv);
  for (const std::string& arg : args) out += "arg " + arg + "\n";
  if (std::optional<std::string> orven = env.variable("ORVEN")) out += "ORVEN " + *orven + "\n";
  if (!env.standard_output().write(out.data(), out.size())) return 100;
  return static_cast<int>(args.size());
}
