#pragma once

// Lets the start-up open the till: the operator sign-in and then the sales screen.
void InstallTillStartupHooks();
