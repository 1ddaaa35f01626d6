// orvenplt: the traffic in ORVEN.STA per period as an SVG chart and a CSV table.
#include "platform/env.h"
#include "plot/plot_driver.h"

int main(int argc, char** argv) {
  return orven::run_plot(orven::Env::system(), orven::program_arguments(argc, argv),
                         argc > 0 ? argv[0] : nullptr);
}
