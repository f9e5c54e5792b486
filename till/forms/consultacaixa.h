#pragma once

#include "till/cashtill.h"

#include <QDialog>

class QPushButton;

// Cash management choice: the cash query or the closing of the session.
// Answers Query for "Consulta Caixa", Close for "Fechar Sessão", Cancel otherwise.
class Tconsultacaixa : public QDialog
{
    Q_OBJECT
public:
    explicit Tconsultacaixa(QWidget* parent = nullptr);

    // The caller enables the query by the operator's cash-management right.
    void setQueryEnabled(bool enabled);

    // Shows the dialog modally and returns the choice.
    static CashHost::Choice ask(QWidget* parent, bool queryEnabled);

    CashHost::Choice answer() const { return m_answer; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void choose(CashHost::Choice choice);

    QPushButton* m_btcons;
    CashHost::Choice m_answer = CashHost::Choice::Cancel;
};
