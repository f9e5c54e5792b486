/*
 * Fills the start-up hooks with the till's forms. The sign-in and the sales screen each run as a
 * modal dialog built on the stack. The spot is shown through its instance and closed only when
 * Tspot::existing() gives one. A4 printing of till documents and settlements goes to the report
 * layer, and Ttrailers is registered by name.
 */
#include "till/forms/tillstartup.h"

#include "app/forms/formregistry.h"
#include "app/forms/startuphooks.h"
#include "till/forms/emptouch.h"
#include "till/forms/frontoffice.h"
#include "till/forms/spot.h"
#include "till/forms/trailers.h"
#include "till/receipt.h"
#include "till/rptdoc.h"
#include "till/settlement.h"

void InstallTillStartupHooks()
{
    startupHooks().operatorSignIn = [] {
        Temptouch signIn;
        signIn.exec();
    };
    startupHooks().salesScreen = [] {
        Tfrontoffice screen;
        screen.exec();
    };
    startupHooks().showSpot = [] { Tspot::instance().FormShow(); };
    startupHooks().closeSpot = [] {
        if (Tspot* s = Tspot::existing())
            s->FormClose();
    };
    // Documents set to A4 print through the report layer.
    SetTillDocumentA4Printer([](const SaleInput& in, const RecordedSale& r) { PrintTillDocumentA4(in, r); });
    SetSettlementA4Printer([](const ReceiptContent& c) { PrintReceiptA4(c); });
    registerForm(QStringLiteral("Ttrailers"), [](QWidget* parent) { return new Ttrailers(parent); });
}
