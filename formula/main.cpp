// The formula console "test". Command-line arguments are ignored.
#include "console.h"

int main() { return formula::console_run(); }
