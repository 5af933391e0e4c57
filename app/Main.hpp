// Start-up and shutdown of the editor.
#pragma once

namespace korvel {

// Loads the files named on the command line, runs the editor and gives the terminal
// back; the process's exit status.
int korvelMain(int argc, char** argv);

// The allocator settings the editor runs with; korvelMain sets them first.
void setAllocatorPolicy();

} // namespace korvel
