#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// State of the local database server, numbered as a service manager numbers a service's states.
enum class ServerState {
    None = 0, // no server installed
    Stopped = 1,
    StartPending = 2,
    StopPending = 3,
    Running = 4,
    ContinuePending = 5,
    PausePending = 6,
    Paused = 7,
};

// One local PostgreSQL cluster as pg_lsclusters lists it.
struct ClusterInfo
{
    QString version;
    QString name;
    QString port;
    QString status; // "online", "down", "online,recovery" ...
    QString owner;
};

// The programs that control the server; tests point them at stand-ins.
struct ServerTools
{
    QString lsclusters = QStringLiteral("pg_lsclusters");
    QString ctlcluster = QStringLiteral("pg_ctlcluster");
    QString systemctl = QStringLiteral("systemctl");
    QString psql = QStringLiteral("psql");
    QString shell = QStringLiteral("/bin/sh");
    QString service = QStringLiteral("postgresql.service");
};

// The local database server: its state, its start, and its setup. Debian's cluster tools when the machine
// has them, else the service manager. Every wait is asynchronous and bounded, so the window stays live.
class ServerControl : public QObject
{
    Q_OBJECT
public:
    explicit ServerControl(QObject* parent = nullptr);
    ~ServerControl() override;

    ServerTools tools;
    int waitSeconds = 60;           // bound on the start of the server
    int setupWaitSeconds = 60 * 60; // bound on the wait for the setup command

    virtual ServerState GetServiceState();
    // Starts the server (the first stopped cluster) and calls done(true) once it runs, done(false) when the
    // start failed or the server did not run within waitSeconds.
    virtual void StartServiceAndWait(std::function<void(bool)> done);
    // Starts the setup command through the shell without waiting for it.
    virtual void RunSetup(const QString& command);
    virtual bool setupRunning() const;
    // Calls done once the setup command has ended (at once when none runs).
    virtual void WaitForSetup(std::function<void()> done);
    // Gives the administrator login the password, creating it as a superuser when missing. Runs as the
    // cluster's owner, who may do so without a password on the local socket.
    virtual void SetAdministrator(const QString& login, const QString& password,
                                  std::function<void(bool ok, QString error)> done);

    static QList<ClusterInfo> parseClusters(const QString& lsclustersOutput);
    static ServerState stateOfClusters(const QList<ClusterInfo>& clusters);
    // State from `systemctl show -p LoadState,ActiveState`.
    static ServerState stateOfService(const QString& systemctlShowOutput);

protected:
    bool hasClusterTools() const;
    QList<ClusterInfo> clusters() const;
    // Runs a program and calls done with its exit code (-1 when it failed to start or ran past the bound)
    // and what it wrote to its error output.
    void runBounded(const QString& program, const QStringList& args, int seconds,
                    std::function<void(int code, QString errors)> done, const QByteArray& input = QByteArray(),
                    const QProcessEnvironment& env = {});

private:
    void pollUntilRunning(qint64 deadline, std::function<void(bool)> done);

    QProcess* m_setup = nullptr;
};
