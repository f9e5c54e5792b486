#pragma once

#include "app/configuration.h"
#include "app/controls/ezform.h"

#include <QHash>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TEuroEdit;

// "Configuração do software": the workstation's settings and the texts every workstation shares. Shows the
// settings globals and the row of configuracao as the table holds it when the dialog opens; "Confirmar" checks
// everything, then writes what was changed in the dialog to configuracao, "Tavix.ini" and the globals together;
// "Sair" leaves without saving.
class Tconfiguracao : public TcsEZForm
{
    Q_OBJECT
public:
    explicit Tconfiguracao(QWidget* parent = nullptr);

    // The receipt printers offered (the CUPS queues and printer devices by default).
    static inline std::function<QStringList()> PrinterSource;
    // The settings file written on confirming (Tavix.ini in the current folder by default).
    static inline std::function<QString()> SettingsFile;

    QTabWidget* pg;
    QPushButton* btok;
    QPushButton* btcancel;

    void btokClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* buildPontoDeVenda();
    QWidget* buildAplicacao();
    QWidget* buildEtiquetas();
    QWidget* buildFrontoffice();
    QWidget* buildOpcoes();
    QComboBox* choice(const QString& name);
    QLineEdit* number(const QString& name);
    QPlainTextEdit* memo(const QString& name, int lines);
    QLineEdit* edit(const QString& name, int maxLength);

    void FormShow();
    void getClick();
    void fPrinterTypeClick();
    void fligfactChange();
    void fusesessoesClick();
    void fusenotacreditoClick();
    void numberExit(QLineEdit* edit);
    void goTo(QWidget* control);
    ConfigurationInput gather() const;

    Configuration m_loaded; // what the dialog opened on
    Configuration m_shown;  // what its controls showed then
    QStringList m_printers;
    QStringList m_familyCodes; // parallel to fcxfam: "0", then the family codes
    QHash<QString, QComboBox*> m_choices;
    QHash<QString, QLineEdit*> m_numbers;
    QHash<QString, QCheckBox*> m_columns;
    QLineEdit* fFundo;
    QComboBox* fPrinterName;
    QCheckBox* fabrirgaveta;
    QCheckBox* fcortepapel;
    TEuroEdit* fmaxtk;
    QPlainTextEdit* titulo;
    QPlainTextEdit* fCabecalho;
    QPlainTextEdit* fRodape;
    QPlainTextEdit* fRodaNC;
    QLineEdit* texto;
    QComboBox* fcxfam;
    QLineEdit* fLocCarga;
    QLineEdit* fmensagemspot;
    QLabel* ivalabel;
};
