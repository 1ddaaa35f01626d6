// orvenmnt: tests the date order of ORVEN.STA (-T) or rearranges it (-R).
#include "maint/tool_driver.h"
#include "platform/env.h"

int main(int argc, char** argv) {
  return orven::run_tool(orven::Env::system(), argc > 0 ? argv[0] : "",
                         orven::program_arguments(argc, argv));
}
