#pragma once

#include "app/controls/listingdialog.h"

class QLabel;

// "Etiquetas Prateleira": shelf labels on plain A4 for a range of product codes.
class Tlistetiq : public ListingDialog
{
    Q_OBJECT
public:
    explicit Tlistetiq(QWidget* parent = nullptr);

    // The current family range, which the code look-ups keep to.
    int familiainicial() const { return m_from; }
    int familiafinal() const { return m_to; }
    void familiaChange();

protected:
    void confirm() override;

private:
    void fillRange();
    QLabel* label(const QString& name) const;

    CodeList m_families;
    int m_from, m_to;
};
