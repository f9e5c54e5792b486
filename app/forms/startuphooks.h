#pragma once

#include <functional>

// Windows the start-up opens that live in libraries built on top of this one (the till's forms) or that
// arrive later. The program entry fills them in; one left empty is skipped.
struct StartupHooks
{
    // Temptouch, modal: signs an operator in (op().CurrentOperatorId stays 0 when nobody does).
    std::function<void()> operatorSignIn;
    // Tfrontoffice, modal: the sales screen, 800 x 600 in the middle of the screen.
    std::function<void()> salesScreen;
    // Closes Tspot, the customer waiting window, while it shows (the main window's close does it first).
    std::function<void()> closeSpot;
    // Tsync, modal: the import from the invoicing database when "Ligacao Facturacao" is on.
    std::function<void()> importInvoicing;
};

StartupHooks& startupHooks();
