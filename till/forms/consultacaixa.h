#pragma once

#include <QDialog>

class QPushButton;

// Cash management choice: the cash query or the closing of the session.
// Out: CashManagementChoice, 0 cancelled, 1 "Consulta Caixa", 2 "Fechar Sessão".
class Tconsultacaixa : public QDialog
{
    Q_OBJECT
public:
    explicit Tconsultacaixa(QWidget* parent = nullptr);

    // The caller enables the query by the operator's cash-management right.
    void setQueryEnabled(bool enabled);

    // Shows the dialog modally and returns the choice.
    static int ask(QWidget* parent, bool queryEnabled);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void choose(int choice);

    QPushButton* m_btcons;
};
