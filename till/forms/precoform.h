#pragma once

#include "till/tillhost.h"
#include "till/touchentry.h"

#include <QDialog>

class QLabel;
class QStackedWidget;
class QPushButton;

// Change of the sale total: a commercial discount in percent or a new total in euros.
// Answers the typed number on OK, as a percentage on the discount's page.
class Tprecoform : public QDialog
{
    Q_OBJECT
public:
    enum Page { SelectPage = 0, PercentPage = 1, TotalPage = 2 };

    explicit Tprecoform(QWidget* parent = nullptr);

    void showPage(Page page);
    int page() const;
    std::optional<TotalChange> answer() const { return m_answer; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QWidget* buildSelectPage();
    // The keypad page; `suffix` keeps the names of the percentage page's keys apart.
    QWidget* buildKeypadPage(const QString& caption, QLabel* display, const QString& suffix);
    void digitKey(int d);
    void zerosKey();
    void delKey();
    void clearKey();
    void okKey();
    void refresh();

    TotalEntry m_entry;
    std::optional<TotalChange> m_answer;
    QStackedWidget* m_tipopr;
    QLabel* m_visordesc;
    QLabel* m_visor;
};
