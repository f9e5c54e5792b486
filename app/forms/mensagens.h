#pragma once

#include "app/controls/ezform.h"
#include "app/supportmessages.h"

class QComboBox;
class TExBar;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// "Forum Online": one support message, written here and answered by the software's authors.
class Tfrmmensagem : public TcsEZForm
{
    Q_OBJECT
public:
    Tfrmmensagem(SupportMessages::Client& client, QWidget* parent = nullptr);

    bool AddingRecord = true;
    bool RecordSaved = false;
    int MessageCode = 0;

    QLineEdit* descricao;
    QLineEdit* data;
    QPlainTextEdit* mensagem;
    QComboBox* importancia;
    QPlainTextEdit* resposta;
    QLineEdit* est;
    QPushButton* ok;
    QPushButton* cancelar;

    void fill(const SupportMessages::Message& m);
    void okClick();

private:
    SupportMessages::Client& m_client;
    int m_estado = 0;
    QDate m_date;
};

// "Forum Online": this installation's support messages, with add, modify, remove and the refresh from
// the message server.
class Tmensagens : public QDialog
{
    Q_OBJECT
public:
    explicit Tmensagens(QWidget* parent = nullptr);

    QListWidget* lista;
    QPushButton* btact;
    QPushButton* btexit;
    Db local;
    SupportMessages::Config config;
    // Opens the editor modally; tests fill it and press its buttons instead.
    std::function<void(Tfrmmensagem&)> runEditor;

    void FormShow();
    void btaddClick();
    void btmodClick();
    void btdelClick();
    void btactClick();
    // The side bar's items: 1 add, 2 modify, 3 remove, 5 icons, 6 list.
    void ItemClick(int id);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    TExBar* buildBar();
    void applyView();
    void refill(int selectCode, int selectRow = 0);
    int selectedCode() const;
    void edit(bool adding);
    bool m_shown = false;
    SupportMessages::Client client();
};

// The editor's and the list's texts for a failed exchange with the message server.
QString SupportFailureText(const SupportMessages::Failure& f, const QString& connectText, const QString& serverText);
