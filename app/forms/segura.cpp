/*
 * Lets the user pick a destination folder and copy the backup into it. The constructor shows the
 * folder held in the settings and enables Iniciar only when one is set. btcaminhoClick stores a
 * new choice both in memory and in the settings file under the shop folder. btstartClick runs the
 * copy from the shop folder with every button disabled, then reports success or the reason it
 * failed.
 */
#include "app/forms/segura.h"

#include "app/backup.h"
#include "app/inifile.h"
#include "app/settings.h"
#include "app/ui.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Tsegura::Tsegura(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("segura"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Cópias de Segurança para Disco"));
    // The shop folder starts as the working directory; it locates the settings file and is the
    // copy's source.
    folder = QDir::currentPath();

    segcaminho = new QLineEdit(this);
    segcaminho->setObjectName(QStringLiteral("segcaminho"));
    segcaminho->setReadOnly(true);
    btcaminho = new QPushButton(QStringLiteral("Caminho"), this);
    btcaminho->setObjectName(QStringLiteral("btcaminho"));
    btstart = new QPushButton(QStringLiteral("Iniciar"), this);
    btstart->setObjectName(QStringLiteral("btstart"));
    btcancel = new QPushButton(QStringLiteral("Sair"), this);
    btcancel->setObjectName(QStringLiteral("btcancel"));

    auto* l = new QGridLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Caminho de destino:"), this), 0, 0);
    l->addWidget(segcaminho, 0, 1, 1, 3);
    l->addWidget(btcaminho, 1, 1);
    l->addWidget(btstart, 1, 2);
    l->addWidget(btcancel, 1, 3);
    resize(569, 141);

    segcaminho->setText(settings().BackupFolder);
    btstart->setEnabled(!settings().BackupFolder.isEmpty());

    connect(btcaminho, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btcaminhoClick(); }); });
    connect(btstart, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btstartClick(); }); });
    connect(btcancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tsegura::btcaminhoClick()
{
    const QString start = settings().BackupFolder;
    // When chooseFolder is set it replaces the directory dialog; both start at the stored folder.
    const QString chosen =
        chooseFolder ? chooseFolder(start)
                     : QFileDialog::getExistingDirectory(this, QStringLiteral("Procurar caminho de destino"), start);
    // An empty result means the dialog was cancelled, so the stored folder and the state of
    // Iniciar stay as they were.
    if (chosen.isEmpty())
        return;
    settings().BackupFolder = Backup::folderWithSlash(chosen);
    segcaminho->setText(settings().BackupFolder);
    btstart->setEnabled(true);
    // A failed write only raises the error: the in-memory setting and the shown path already hold
    // the new folder for the rest of this run.
    if (!IniFile(SettingsFilePath(folder))
             .writeString(SettingsKeys::Options, QStringLiteral("Seguranca"), settings().BackupFolder))
        Ui::error(QStringLiteral("Não foi possível guardar o caminho no ficheiro de configuração."));
}

void Tsegura::btstartClick()
{
    // The copy runs on this thread, so the buttons are disabled first to keep them from being
    // pressed during it, and enabled again whatever the result.
    for (QPushButton* b : {btcaminho, btstart, btcancel})
        b->setEnabled(false);
    QString why;
    const bool ok = Backup::copyToFolder(folder, settings().BackupFolder, &why);
    for (QPushButton* b : {btcaminho, btstart, btcancel})
        b->setEnabled(true);
    if (ok)
        Ui::show({QStringLiteral("Confirmação"), QStringLiteral("Segurança teve sucesso"), Ui::Icon::Information,
                  Ui::Buttons::Ok});
    else
        Ui::error(QStringLiteral("Erro a efectuar a segurança") + (why.isEmpty() ? QString() : u'\n' + why));
}
