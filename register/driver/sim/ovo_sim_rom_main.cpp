/*
 * Passes the arguments and standard streams to run, whose result becomes the exit status.
 */
#include <iostream>

#include "sim_rom_tool.h"

int main(int argc, char** argv) { return ovo_sim_rom::run(argc, argv, std::cout, std::cerr); }
