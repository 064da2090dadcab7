// The formula console "test". Command-line arguments are ignored.
#include "console.h"

int main() { return console_run(); }
