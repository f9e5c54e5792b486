#pragma once

#include <QDate>
#include <QList>
#include <QString>

// The run's own state, shared by every window: who is working, on which date, in which session.
struct RunState
{
    int SessionId = 0; // row of sessoes added at start-up
    // The other runs that were live when this one registered: none of them ended before this run began, so what they
    // hold, alive or not, is never this run's (their own next runs take it).
    QList<int> RunsLiveAtStart;
    int CurrentUserId = 0; // back-office user, 0 without login
    QString CurrentUserName;
    QDate WorkDate;    // chosen in the access dialog
    QString AppDir;    // the program's folder (its current folder)
    int StartMode = 0; // 0 leave, 1 till, 2 back office
    bool LoginOk = false;
    bool SpotCreated = false; // customer waiting window
    bool SpotShowing = false;
    bool SpotHasVideos = false;
    bool CloseRetry = false;
    // The start-up import found the invoicing database out of reach: this run goes without the link, while
    // the setting stays as stored for the next start.
    bool InvoicingLinkDown = false;

    // The date the windows propose: the working date, or today before one is chosen.
    QDate workDateOrToday() const;
};

// The till operator signed in, with the rights read from empregados.
struct OperatorState
{
    int CurrentOperatorId = 0;
    QString CurrentOperatorName;
    bool RightOpenDrawer = false;
    bool RightChangePrice = false;
    bool RightGiveDiscount = false;
    bool RightManageCash = false;
    bool RightDeleteProducts = false;
};

RunState& run();
OperatorState& op();
