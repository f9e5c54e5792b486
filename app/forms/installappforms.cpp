/*
 * Registers each of the main window's own dialogs under its class name. Each factory builds a new
 * dialog on every call.
 */
#include "app/forms/installappforms.h"

#include "app/forms/about.h"
#include "app/forms/configuracao.h"
#include "app/forms/empresa.h"
#include "app/forms/formregistry.h"
#include "app/forms/makebackup2.h"
#include "app/forms/mensagens.h"
#include "app/forms/segura.h"
#include "app/forms/utilizadores.h"

void InstallAppForms()
{
    registerForm(QStringLiteral("Tempresa"), [](QWidget* parent) { return new Tempresa(parent); });
    registerForm(QStringLiteral("Tabout"), [](QWidget* parent) { return new Tabout(parent); });
    registerForm(QStringLiteral("Tutilizadores"), [](QWidget* parent) { return new Tutilizadores(parent); });
    // This is the only factory here that sets WA_DeleteOnClose itself.
    registerForm(QStringLiteral("Tconfiguracao"), [](QWidget* parent) -> QDialog* {
        auto* f = new Tconfiguracao(parent);
        f->setAttribute(Qt::WA_DeleteOnClose);
        return f;
    });
    // Backup and restore use the same dialog class under two names, each built by a different
    // static creator.
    registerForm(QStringLiteral("Tmakebackup2"),
                 [](QWidget* parent) -> QDialog* { return Tmakebackup2::CreateForBackup(parent); });
    registerForm(QStringLiteral("Tmakebackup2Restore"),
                 [](QWidget* parent) -> QDialog* { return Tmakebackup2::CreateForRestore(parent); });
    // The parent passed in by the caller becomes the dialog's Qt parent.
    registerForm(QStringLiteral("Tsegura"), [](QWidget* parent) -> QDialog* { return new Tsegura(parent); });
    registerForm(QStringLiteral("Tmensagens"), [](QWidget* parent) -> QDialog* { return new Tmensagens(parent); });
}
