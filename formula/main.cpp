// The formula console "test". Command-line arguments are ignored.
#include "console_loop.h"

int main() { return formula::console_run(); }
