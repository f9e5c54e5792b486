#pragma once

#include "app/controls/mastereditor.h"
#include "app/controls/masterlist.h"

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

class Tedittipospagamento : public TMasterEditor
{
    Q_OBJECT
public:
    explicit Tedittipospagamento(QWidget* parent = nullptr);
    TPictureField* imagem;

protected:
    void loadRow(const QSqlRecord& row) override;
    void collect(QVariantMap& values) const override;
};
