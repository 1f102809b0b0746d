// Brindova on the command line: `brindova encode` and `brindova decode` over
// standard input and output, the key from a file, a descriptor or the terminal.
#pragma once

namespace cli {

// Runs the command named by argv[1] and onwards; gives the exit status.
// Opens no window and never connects to a display.
int run(int argc, char** argv);

}  // namespace cli
