/*
 * Runs one private cupsd for the test program. start() builds a temporary ServerRoot with its
 * subfolders, the two configuration files, and a printers.conf naming one default queue and its
 * PPD. It then starts the scheduler in the foreground and waits until the unix socket takes a
 * link. The scheduler lives in g_cups until stop() ends it and removes its folder; later calls to
 * start() reuse it and only return the socket path. log() reads the error log from that folder,
 * which is why a failing start reads it before stopping.
 */
#include "tests/support/privatecups.h"

#include "tests/support/daemon.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <stdexcept>

namespace {

struct Scheduler
{
    QTemporaryDir dir;
    // Declared after dir, so the process is destroyed (and the QProcess destructor kills it)
    // before the folder is removed.
    QProcess process;
};

Scheduler* g_cups = nullptr;

void writeCupsFile(const QString& path, const QString& text)
{
    QFile f(path);
    // Throws std::runtime_error, with the path in the message, when the file cannot be opened or
    // written.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        throw std::runtime_error(QStringLiteral("Não foi possível escrever %1.").arg(path).toStdString());
}

// A driver as small as CUPS takes, its texts in English as a maker's are.
QString ppd()
{
    // Page sizes, imageable areas and colour models are fixed. The %1 in ModelName and NickName
    // becomes TestCups::Model, the same model that MakeModel gives the queue in printers.conf.
    return QStringLiteral("*PPD-Adobe: \"4.3\"\n"
                          "*FormatVersion: \"4.3\"\n"
                          "*FileVersion: \"1.0\"\n"
                          "*LanguageVersion: English\n"
                          "*LanguageEncoding: ISOLatin1\n"
                          "*PCFileName: \"TAVIXTST.PPD\"\n"
                          "*Manufacturer: \"Generic\"\n"
                          "*Product: \"(Generic Printer)\"\n"
                          "*ModelName: \"%1\"\n"
                          "*ShortNickName: \"Generic Printer\"\n"
                          "*NickName: \"%1\"\n"
                          "*PSVersion: \"(3010.000) 0\"\n"
                          "*LanguageLevel: \"3\"\n"
                          "*ColorDevice: True\n"
                          "*DefaultColorSpace: RGB\n"
                          "*FileSystem: False\n"
                          "*Throughput: \"1\"\n"
                          "*LandscapeOrientation: Plus90\n"
                          "*TTRasterizer: Type42\n"
                          "*OpenUI *PageSize/Media Size: PickOne\n"
                          "*OrderDependency: 10 AnySetup *PageSize\n"
                          "*DefaultPageSize: A4\n"
                          "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                          "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
                          "*CloseUI: *PageSize\n"
                          "*OpenUI *PageRegion: PickOne\n"
                          "*OrderDependency: 10 AnySetup *PageRegion\n"
                          "*DefaultPageRegion: A4\n"
                          "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                          "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
                          "*CloseUI: *PageRegion\n"
                          "*DefaultImageableArea: A4\n"
                          "*ImageableArea A4/A4: \"18 36 577 806\"\n"
                          "*ImageableArea Letter/US Letter: \"18 36 594 756\"\n"
                          "*DefaultPaperDimension: A4\n"
                          "*PaperDimension A4/A4: \"595 842\"\n"
                          "*PaperDimension Letter/US Letter: \"612 792\"\n"
                          "*OpenUI *ColorModel/Output Mode: PickOne\n"
                          "*OrderDependency: 10 AnySetup *ColorModel\n"
                          "*DefaultColorModel: RGB\n"
                          "*ColorModel Gray/Grayscale: \"<</ProcessColorModel /DeviceGray>>setpagedevice\"\n"
                          "*ColorModel RGB/Color: \"<</ProcessColorModel /DeviceRGB>>setpagedevice\"\n"
                          "*CloseUI: *ColorModel\n")
        .arg(TestCups::Model);
}

} // namespace

QString TestCups::program()
{
    return FindDaemon(QStringLiteral("cupsd"));
}

QString TestCups::log()
{
    // Empty before start() and after stop().
    return g_cups ? DaemonLog(g_cups->dir.filePath(QStringLiteral("error_log"))) : QString();
}

QString TestCups::start()
{
    // A caller that has not checked for the program first gets an exception here rather than a
    // skip.
    if (program().isEmpty())
        throw std::runtime_error("cupsd is not installed");
    if (!g_cups) {
        auto* cups = new Scheduler;
        // Set before the folder is filled so that the stop() on a failed start below finds the
        // scheduler and removes its folder.
        g_cups = cups;
        const QDir dir(cups->dir.path());
        // These are the subfolders that cups-files.conf names for spool, cache, state and
        // temporary files, plus the ppd folder where the queue's driver goes.
        for (const char* sub : {"spool", "cache", "state", "tmp", "ppd"})
            dir.mkdir(QLatin1String(sub));
        // Its files and its children's as the user running the tests; as root, CUPS's own defaults.
        QString owner;
        if (geteuid() != 0) {
            const passwd* pw = getpwuid(geteuid());
            const group* gr = getgrgid(getegid());
            // When either name cannot be looked up, owner stays empty and CUPS's defaults apply,
            // as they do under root.
            if (pw && gr)
                owner = QStringLiteral("User %1\nGroup %2\nSystemGroup %2\n")
                            .arg(QString::fromLocal8Bit(pw->pw_name), QString::fromLocal8Bit(gr->gr_name));
        }
        writeCupsFile(
            dir.filePath(QStringLiteral("cups-files.conf")),
            QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
                           "TempDir %1/tmp\nAccessLog %1/access_log\nErrorLog %1/error_log\nPageLog %1/page_log\n"
                           "Printcap /dev/null\n%2")
                .arg(dir.path(), owner));
        // Listening on a path makes the scheduler take links on that socket alone, and the default
        // policy lets every operation through.
        writeCupsFile(dir.filePath(QStringLiteral("cupsd.conf")),
                      QStringLiteral("Listen %1/cups.sock\nBrowsing No\nWebInterface No\nLogLevel warn\n"
                                     "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n")
                          .arg(dir.path()));
        // The queue as the scheduler keeps it; nothing is ever printed on it.
        writeCupsFile(
            dir.filePath(QStringLiteral("printers.conf")),
            QStringLiteral("<DefaultPrinter %1>\nInfo %1\nMakeModel %2\nDeviceURI file:///dev/null\nState Idle\n"
                           "Accepting Yes\n</DefaultPrinter>\n")
                .arg(Queue, Model));
        // Named after the queue and placed in the ppd folder under ServerRoot, where the scheduler
        // finds a queue's driver.
        writeCupsFile(dir.filePath(QStringLiteral("ppd/%1.ppd").arg(Queue)), ppd());

        cups->process.setProgram(program());
        // -f keeps cupsd in the foreground, so QProcess holds the scheduler itself and sees it
        // exit; -c and -s point it at the two files written above.
        cups->process.setArguments({QStringLiteral("-f"), QStringLiteral("-c"),
                                    dir.filePath(QStringLiteral("cupsd.conf")), QStringLiteral("-s"),
                                    dir.filePath(QStringLiteral("cups-files.conf"))});
        cups->process.setStandardOutputFile(QProcess::nullDevice());
        cups->process.setStandardErrorFile(QProcess::nullDevice());
        // Ends with the test program, also one that crashed.
        cups->process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        cups->process.start();
        const QString socket = dir.filePath(QStringLiteral("cups.sock"));
        // Each try waits up to 200 ms for the connect and then 20 ms more, until ten seconds have
        // passed or the scheduler has exited.
        const QDeadlineTimer deadline(10000);
        for (;;) {
            QLocalSocket probe;
            probe.connectToServer(socket);
            if (probe.waitForConnected(200))
                break;
            if (cups->process.state() == QProcess::NotRunning || deadline.hasExpired()) {
                // Read before stop(), which deletes the folder holding the log; stop() also clears
                // g_cups, so a later start tries afresh.
                const QString why = log();
                stop();
                throw std::runtime_error(QString(QStringLiteral("O cupsd não arrancou.\n") + why).toStdString());
            }
            QThread::msleep(20);
        }
    }
    // The socket's path is the value of CUPS_SERVER that reaches this scheduler.
    return g_cups->dir.filePath(QStringLiteral("cups.sock"));
}

void TestCups::stop()
{
    if (!g_cups)
        return;
    g_cups->process.terminate();
    // A scheduler still running five seconds after SIGTERM is killed.
    if (!g_cups->process.waitForFinished(5000))
        g_cups->process.kill();
    delete g_cups;
    g_cups = nullptr;
}
