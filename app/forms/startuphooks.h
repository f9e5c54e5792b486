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
    // Shows Tspot, the customer waiting window, modeless: created on first use, shown again afterwards
    // (it sets SpotCreated and SpotShowing). The main window's items for it stay disabled while this is empty.
    std::function<void()> showSpot;
    // Closes Tspot, the customer waiting window, while it shows (the main window's close does it first).
    std::function<void()> closeSpot;
    // Tsync, modal: the import from the invoicing database when "Ligacao Facturacao" is on.
    std::function<void()> importInvoicing;
};

StartupHooks& startupHooks();
