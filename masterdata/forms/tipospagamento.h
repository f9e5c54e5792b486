#pragma once

#include "app/controls/mastereditor.h"
#include "app/controls/masterlist.h"
#include "masterdata/codetables.h"

class TPictureField;

// "Tipos de Pagamento": the payment kinds the documents record, with their pictures; none is added here.
class Ttipospagamento : public TMasterList
{
    Q_OBJECT
public:
    explicit Ttipospagamento(QWidget* parent = nullptr);

protected:
    TMasterEditor* createEditor() override;
};

class Tedittipospagamento : public TMasterRowEditor<PaymentTypeRow>
{
    Q_OBJECT
public:
    explicit Tedittipospagamento(QWidget* parent = nullptr);
    TPictureField* imagem;

    PaymentTypeRow row() const override;

protected:
    void showRow(const PaymentTypeRow& row) override;
};
