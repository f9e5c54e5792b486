#pragma once

#include "app/controls/ezform.h"
#include "app/controls/mastereditor.h"
#include "app/controls/masterlist.h"
#include "app/users.h"

class QLabel;
class TDateField;
class TPictureField;

// "Utilizadores": the people who may sign in to the back office.
class Tutilizadores : public TMasterList
{
    Q_OBJECT
public:
    explicit Tutilizadores(QWidget* parent = nullptr);

protected:
    TMasterEditor* createEditor() override;
};

class Teditutilizadores : public TMasterRowEditor<UserRow>
{
    Q_OBJECT
public:
    explicit Teditutilizadores(QWidget* parent = nullptr);

    QLineEdit* login;
    TDateField* datacriacao;
    QLineEdit* password;
    QLineEdit* confirmacao;
    QLineEdit* pergunta;
    QLineEdit* resposta;
    TPictureField* imagem;
    QLabel* fundo;
    QPushButton* Image5;

    // Opens the background picker and shows what it chose.
    void Image5Click();
    UserRow row() const override;

protected:
    void showRow(const UserRow& row) override;
    bool checkFields() override;
    void prepareAdd() override;

private:
    void showBackground(const QString& file);

    bool m_hasPassword = false;
    bool m_hasAnswer = false;
    QString m_storedBackground;
    QString m_chosenBackground; // chosen with the picker while this editor is open
};

// "Mudar fundo do software": one of eight background pictures, written at once for the signed-in user. Tab and
// Enter go from picture to picture; a click or the space bar chooses one.
class Teditutilizadorfundo : public TcsEZForm
{
    Q_OBJECT
public:
    explicit Teditutilizadorfundo(const Db& db, QWidget* parent = nullptr);

    void choose(int number); // 1..8
    void LMDButton2Click();  // "Alterar Fundo"

    bool RecordSaved = false;
    QString ChosenBackground;
    QList<QLabel*> thumbnails;
    QPushButton* alterar;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    Db m_db;
    int m_chosen = 0;
};
