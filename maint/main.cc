// orvenmnt: tests the date order of ORVEN.STA (-T) or rearranges it (-R).
#include <new>
#include <string>
#include <vector>

#include "maint/tool_driver.h"
#include "platform/env.h"

int main(int argc, char** argv) {
  orven::Env& env = orven::Env::system();
  std::vector<std::string> args;
  try {
    args = orven::program_arguments(argc, argv);
  } catch (const std::bad_alloc&) {
    return orven::tool_out_of_memory(env);
  }
  return orven::run_tool(env, argc > 0 ? argv[0] : "", args);
}
