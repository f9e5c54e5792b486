#pragma once

// The program's entry: the application object, the data module and the start-up sequence.
int tavixMain(int argc, char** argv);
