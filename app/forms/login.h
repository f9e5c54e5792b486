#pragma once

#include "app/controls/ezform.h"

class QComboBox;
class QLineEdit;
class QPushButton;

// "Acesso ao Software": a back-office user picks a login and types its password.
// A successful login sets CurrentUserId, CurrentUserName and LoginOk; leaving the dialog otherwise sets nothing.
class Tlogin : public TcsEZForm
{
    Q_OBJECT
public:
    // Lists the logins of utilizadores; throws DbError when it cannot.
    explicit Tlogin(QWidget* parent = nullptr);

    QComboBox* utilizador;
    QLineEdit* palavrapasse;
    QPushButton* ok;
    QPushButton* cancelar;

    // The login that signed in.
    QString chosenLogin() const { return m_chosen; }

private:
    void okClick();

    QString m_chosen;
};
