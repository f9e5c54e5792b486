#pragma once

#include "masterdata/forms/suppliernoteeditor.h"
#include "masterdata/returnnotes.h"

class QToolButton;

// "Guia de Devolução de Artigos com Edições": a supplier return note, new or saved, with its return week.
class TeditGD : public TSupplierNoteEditor
{
    Q_OBJECT
public:
    // loaded: a saved note to modify; nullptr for a new one.
    TeditGD(QWidget* parent, const ReturnNote* loaded = nullptr);

    TAlignEdit* semana;
    QToolButton* btiniciodev;
    QPushButton* getdev;
    QPushButton* btclean;
    QPushButton* btprint;

    const QList<ReturnLine>& lines() const { return m_lines; }

    // "Produtos a devolver na semana indicada": every edition of the supplier to return that week.
    void getdevClick();
    void btcleanClick();
    // Saves, then prints the note on the default printer.
    void btprintClick();
    // A picked day gives its week, in that day's ISO year.
    void pickWeek(const QDate& day);
    std::optional<QString> semanaExit(const QString& text);

protected:
    int lineCount() const override { return int(m_lines.size()); }
    QStringList lineCells(int i) const override;
    void removeLine(int i) override { m_lines.removeAt(i); }
    int addLines() override;
    bool modifyLine(int i) override;
    int saveNote(SupplierNoteHeader& h) override;
    QString weekText() const override;
    int weekYear() const override { return m_weekYear; }

private:
    QList<ReturnLine> m_lines;
    int m_weekYear;
};
