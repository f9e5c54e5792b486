#pragma once

#include "app/controls/ezform.h"
#include "installer/config.h"
#include "installer/servercontrol.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// The installer's wizard: welcome, database server, server login, database and user, confirmation, then the
// database step with its result. The user moves only with "<< Recuar", "Continuar >>" and "Sair".
class Tmainform : public TcsEZForm
{
    Q_OBJECT
public:
    // The server control is the machine's own unless a test hands in another (the form takes it over).
    explicit Tmainform(ServerControl* server = nullptr, QWidget* parent = nullptr);

    bool InstallFinished = false;
    QString UdlFileName;
    int SetupWaitMs = 10000; // time the setup gets before "Iniciar servidor SQL" is offered

    void FormShow();
    void p2Show();
    void btnextClick();
    void btpreviousClick();
    void btinstallClick();
    void btinitClick();
    void btprintClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void reject() override;

private:
    void buildPages();
    void runDatabaseStep();
    void setWaiting(bool waiting);
    bool storeAdministratorPassword(const QString& password, QString* error) const;

    ServerControl* m_server;
    InstallerConfig m_config;
    bool m_shown = false;
    bool m_setupStarted = false;
    struct Saved
    {
        bool previous, next, init;
    } m_saved{};

    QStackedWidget* pcontrol;
    QPushButton *btprevious, *btnext, *btsair, *btinstall, *btinit, *btprint;
    QLabel *appname, *srvlabel;
    QLineEdit *servidor, *administrador, *adminpassword, *databasename, *utilizador, *password;
    QLineEdit *ck_servidor, *ck_databasename, *ck_administrador, *ck_utilizador;
    QProgressBar* pb;
    QListWidget* erros;
};
