#pragma once

#include "app/controls/documentlistform.h"
#include "app/controls/listingfilter.h"
#include "backoffice/salesdocuments.h"

#include <functional>

class QComboBox;
class QLabel;
class TDateField;
class QPushButton;

// The list of one type of sales document between two dates: "Confirmar", the "Ordenação" orders,
// "&Anular" / "&Activar" for the current row (with the stock question where the type moves stock), and its
// detail, or the receipt's reprint. Each list (Ttickets, Tvd, Tfacturas, Trc, Tncredito) is this window
// described by its DocumentListKind.
class TDocumentList : public TDocumentListForm, public ListingFilterForm
{
    Q_OBJECT
public:
    explicit TDocumentList(const DocumentListKind& kind, QWidget* parent = nullptr);

    // The menu's period into the two dates.
    void acceptFilter(const ListingFilter& filter) override;
    // Loads the list for the dates typed; openers may fill the dates and call it before showing.
    void confirmarClick();
    void ordenacaoChange(int index);
    void detalheClick();
    void anularClick();
    void activarClick();

    // The documents read so far.
    QList<SalesDocument> documents() const;
    std::optional<SalesDocument> current() const;

    // How a detail is shown (tests replace it; empty puts the window back): returns true when the document
    // changed (a converted ticket).
    using DetailOpener = std::function<bool(const SalesDocument&, QWidget* parent)>;
    static void setDetailOpener(DetailOpener opener);

protected:
    QTableWidgetItem* cell(const QSqlRecord& row, int column) const override;
    void rowChanged() override;
    void rowActivated() override;

private:
    bool readDates(QDate& from, QDate& to);
    void reload(int locate);

    DocumentListKind m_kind;
    int m_order = -1;
    bool m_loaded = false;
    TDateField* m_datainicial;
    TDateField* m_datafinal;
    QTableWidget* m_pag = nullptr;
    QLabel* m_pagamento = nullptr;
    QComboBox* m_ordenacao;
    QPushButton* m_confirmar;
    QPushButton* m_detalhe;
    QPushButton* m_anular;
    QPushButton* m_activar;
};

// The till's "Lista de Tickets" and "Lista de V. Dinheiro": a number below 1 opens the list of the working day,
// already loaded; another number opens that document's detail, or says it does not exist.
void OpenSalesDocumentFromTill(DocKind doc, int number, QWidget* parent);
