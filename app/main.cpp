#include "app/forms/startup.h"

int main(int argc, char** argv) { return tavixMain(argc, argv); }
