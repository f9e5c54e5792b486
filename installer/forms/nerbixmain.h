#pragma once

// The installer's entry: the wizard, or the database step alone when run without windows.
int nerbixMain(int argc, char** argv);
