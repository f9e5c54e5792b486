#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Another run of the program that is live: its link carries its name on the server (Tdm::SessionName).
struct LiveRun
{
    int sessao = 0;
    std::optional<int> caixa; // the station it serves; none for the back office and for runs of earlier versions
    QString maquina;          // the computer it runs on, as it recorded it; empty for earlier versions
    QDateTime entrada;        // its start, by the server's clock
};

// The run's own state, shared by every window: who is working, on which date, in which session.
struct RunState
{
    int SessionId = 0; // row of sessoes added at start-up
    // The other runs that were live when this one registered: none of them ended before this run began, so what they
    // hold, alive or not, is never this run's (their own next runs take it).
    QList<LiveRun> RunsLiveAtStart;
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
