// The run sequence of tabwerk: command line, configuration, conversion,
// file times. The only place that decides the exit status.
#pragma once

namespace tabwerk {

// tabwerk <rohdatei> [configdatei] [zieldatei]; returns 0 after a complete
// run and -1 after every failure. All messages go to standard output.
int run(int argc, char** argv);

}  // namespace tabwerk
