#pragma once

#include "app/controls/ezform.h"
#include "app/db.h"
#include "masterdata/suppliernotes.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class TExBar;

// The saved supplier notes of one supplier, or of all, between two dates: new, modify, view, delete with the
// stock given back, and the list printed. "Guias de fornecedores" (delivery notes) and "Devolução de Edições"
// (return notes) are this window for each kind.
class TSupplierNoteList : public TcsEZForm
{
    Q_OBJECT
public:
    TSupplierNoteList(SupplierNoteKind kind, QWidget* parent = nullptr);

    TExBar* bar;
    QComboBox* fnome;
    QPushButton* getcli;
    QLineEdit* datainicio;
    QLineEdit* datafim;
    QPushButton* btlist;
    QTableWidget* lista;
    QPushButton* btsair;

    // Side-bar ids: 0 new, 1 modify, 2 delete, 3 close, 4 view, 5 print the list.
    void ItemClick(int id);
    void btlistClick();
    void btNewClick();
    void btaltClick();
    void btdelClick();
    void btpreviewClick();
    void imprimirClick();
    void getcliClick();

    const QList<SupplierNoteHeader>& notes() const { return m_notes; }
    int currentNumber() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void reopen(int numero, int fallbackRow = -1);
    bool datesOk(QDate& from, QDate& to);
    void afterEdit(int numero);

    Db m_db;
    SupplierNoteKind m_kind;
    QList<int> m_codes; // beside fnome: 0 for "Todos", then the supplier codes
    QList<SupplierNoteHeader> m_notes;
    bool m_opened = false;
};

// The list windows of the menu.
class TGuiasForn : public TSupplierNoteList
{
    Q_OBJECT
public:
    explicit TGuiasForn(QWidget* parent = nullptr) : TSupplierNoteList(SupplierNoteKind::Delivery, parent) {}
};

class Tguiasdev : public TSupplierNoteList
{
    Q_OBJECT
public:
    explicit Tguiasdev(QWidget* parent = nullptr) : TSupplierNoteList(SupplierNoteKind::Return, parent) {}
};
