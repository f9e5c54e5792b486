#pragma once

#include "app/controls/ezform.h"
#include "app/db.h"

#include <functional>
#include <initializer_list>
#include <optional>

class QGridLayout;
class QLineEdit;
struct SupplierProduct;

// The line editor of a supplier note: a product of the note's supplier found by its barcode. Adding, it stays
// open for the next line; modifying, it closes on "Confirmar".
class TNoteLineEditor : public TcsEZForm
{
    Q_OBJECT
public:
    QLineEdit* codbarras = nullptr;
    QLineEdit* codigo = nullptr;
    QLineEdit* descricao = nullptr;
    QPushButton* confirmar = nullptr;
    QPushButton* cancelar = nullptr;

    bool RecordSaved = false;

    virtual void confirmarClick() = 0;

protected:
    TNoteLineEditor(QWidget* parent, int supplier, bool adding);

    // After the fields (so the buttons follow them in the tab order): the buttons and the "Geral" page, whose
    // grid the fields go on.
    QGridLayout* addPage();
    // The line's product, remembered as the one the fields were filled from.
    void showProduct(const QString& barcode, int code, const QString& description);
    // Leaving the barcode: another barcode fills the fields from its product through `fill`; the same one keeps
    // what the fields hold.
    std::optional<QString> barcodeExit(const QString& text, const std::function<void(const SupplierProduct&)>& fill);
    // A line written: true when adding (the editor stays open for the next line); modifying, it closes.
    bool confirmed();
    // Adding: the fields emptied for the next line, the focus back in the barcode.
    void nextLine(std::initializer_list<QLineEdit*> cleared);

    Db m_db;
    int m_supplier;
    bool m_adding;

private:
    QString m_barcode; // the barcode the fields were filled from
};
