#pragma once

#include "app/notice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Db;
class IniFile;
class Tdm;

// Qt's own texts (standard buttons, file and print dialogs) in Portuguese. Qt's European catalogue is partial;
// the Brazilian one fills its gaps, and the program's own words go over both where the Brazilian ones read as
// foreign. Returns (and warns of) the catalogues that could not be loaded.
QStringList InstallQtTranslations();

// The rows of code 0 that loose product, family and sub-family codes fall back on, added when missing.
void InsertPlaceholderRows(const Db& db);

// Cash rows and documents written before cash sessions were numbered, or by writers that file none, go under
// session 0. Every start runs it.
void FileUnderSessionZero(const Db& db);

struct LiveRun;
// What a till's run starting as `station` is told when other live runs already serve it (`live`, the runs live at its
// start): which computers, since when, and what to change. Nothing when none does. The start goes on: two tills left
// at the default station 0 still sell.
std::optional<Notice> StationInUse(int station, const QList<LiveRun>& live, const QString& thisMachine);

// The windows the start-up opens, supplied by the program's forms (or by tests, which answer for them).
class StartupWindows
{
public:
    virtual ~StartupWindows() = default;

    virtual void setCaption(const QString& caption) = 0;
    // What the start-up has to tell the user, shown at once in a message box.
    virtual void tell(const Notice& notice) = 0;
    // Taguarde, shown modeless and painted before the connection is opened.
    virtual void showWait() = 0;
    virtual void closeWait() = 0;
    // Tacesso, modal: sets WorkDate and StartMode.
    virtual void chooseAccess() = 0;
    // Tlogin, modal: sets LoginOk, CurrentUserId and CurrentUserName on a successful login.
    virtual void login() = 0;
    // The main window's background picture, from an existing file (one that cannot be read leaves it white).
    virtual void setBackground(const QString& file) = 0;
    // ttlancamento of the main window.
    virtual void startEntryTimer() = 0;
    // Tsync, modal: the import from the invoicing database.
    virtual void importInvoicing() = 0;
    // Till mode: the full-screen backdrop, the operator sign-in and the sales screen.
    virtual void showBackdrop() = 0;
    virtual void operatorSignIn() = 0;
    virtual void salesScreen() = 0;
    virtual void closeBackdrop() = 0;
    // Closes the main window, which ends the program (the close may be retried a second later).
    virtual void closeMain() = 0;
};

// The program's start-up, from the caption to the main window in use or the till closed again.
class Startup
{
public:
    enum class Result {
        Ended,      // the program ends now; no session row is left
        BackOffice, // the main window stays open for the user
        TillDone,   // the till has run and the main window has been told to close
    };

    Startup(Tdm& dm, StartupWindows& windows) : m_dm(dm), m_windows(windows) {}

    Result run();
    // Non-zero when the start-up ended on an error.
    int exitCode() const { return m_exitCode; }

    // "Orvane Tavix (V6.6.0.c) (PostgreSQL)".
    static QString caption();
    // "6.6.0.c", the version of the build.
    static QString version();

private:
    bool connect();
    void continueStartup(const IniFile& ini);
    void placeholderRows();
    void backOfficeLogin();
    void end(int code);
    void closeWait();

    Tdm& m_dm;
    StartupWindows& m_windows;
    bool m_waitShown = false;
    bool m_ended = false;
    int m_exitCode = 0;
};

// A file name written the Windows way (".\imagens\w7.bmp"): backslashes become slashes.
QString LocalFileName(const QString& name);

// Closing the main window: whether the close may go on now. When the customer waiting window was opened in
// this run the first close is refused (the caller closes that window when it shows and retries a second later).
bool MainCloseQuery();

// The back-office login: a user of utilizadores picked by login, with the password typed for it.
struct UserAccount
{
    int codigo = 0;
    QString nome;
    QString login;
};

// Every login of utilizadores, in ascending order.
QStringList UserLogins(const Db& db);
// The user with that login, when `typed` (blanks around it dropped) is its password. A password still stored in
// the clear (from before passwords were hashed) is compared exactly and replaced by its hash on success.
std::optional<UserAccount> CheckUserLogin(const Db& db, const QString& login, const QString& typed);
