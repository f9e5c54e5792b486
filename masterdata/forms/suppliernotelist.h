#pragma once

#include "masterdata/forms/supplierdocumentlist.h"
#include "masterdata/suppliernotes.h"

// The saved supplier notes of one supplier, or of all, between two dates: new, modify, view, delete with the
// stock given back, and the list printed. "Guias de fornecedores" (delivery notes) and "Devolução de Edições"
// (return notes) are this window for each kind.
class TSupplierNoteList : public TSupplierDocumentList
{
    Q_OBJECT
public:
    TSupplierNoteList(SupplierNoteKind kind, QWidget* parent = nullptr);

    QComboBox* fnome;
    QTableWidget* lista;

    void btNewClick() override;
    void btaltClick() override;
    void btdelClick() override;
    void btpreviewClick() override;
    void imprimir() override;

protected:
    ListQuery query(int supplier, const QDate& from, const QDate& to) const override;
    QTableWidgetItem* cell(const QSqlRecord& row, int column) const override;

private:
    void afterEdit(int numero);

    SupplierNoteKind m_kind;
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
