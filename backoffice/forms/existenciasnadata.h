#pragma once

#include "app/controls/listingdialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

// "Listagem de existências na data": the stock at the start of a day, on A4 or to a spreadsheet.
class Texistenciasnadata : public ListingDialog
{
    Q_OBJECT
public:
    explicit Texistenciasnadata(QWidget* parent = nullptr);
    // The spreadsheet written by "Excel", under the user's home unless chosen otherwise.
    QString exportPath() const;
    void setExportPath(const QString& path);
    static QString defaultExportPath();

protected:
    void confirm() override;

private:
    void browse();

    QRadioButton* m_excel;
    QLabel* m_path;
    QList<QWidget*> m_exportControls;
};

// "Critério de Selecção": colour and size stock of one family or all, by the sign of each balance.
class Tprodselect : public ListingDialog
{
    Q_OBJECT
public:
    explicit Tprodselect(QWidget* parent = nullptr);

protected:
    void confirm() override;

private:
    CodeList m_families;
};
