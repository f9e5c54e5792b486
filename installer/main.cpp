/*
 * Passes the command line to nerbixMain and returns its exit status.
 */
#include "installer/forms/nerbixmain.h"

int main(int argc, char** argv)
{
    return nerbixMain(argc, argv);
}
