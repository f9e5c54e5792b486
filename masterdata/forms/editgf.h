#pragma once

#include "masterdata/deliverynotes.h"
#include "masterdata/forms/suppliernoteeditor.h"

// "Guia de Entrada de Artigos com Edições": a supplier delivery note, new or saved.
class TeditGF : public TSupplierNoteEditor
{
    Q_OBJECT
public:
    // loaded: a saved note to modify; nullptr for a new one.
    TeditGF(QWidget* parent, const DeliveryNote* loaded = nullptr);

    const QList<DeliveryLine>& lines() const { return m_lines; }

protected:
    int lineCount() const override { return int(m_lines.size()); }
    QStringList lineCells(int i) const override;
    void removeLine(int i) override { m_lines.removeAt(i); }
    int addLines() override;
    bool modifyLine(int i) override;
    int saveNote(SupplierNoteHeader& h) override;

private:
    QList<DeliveryLine> m_lines;
};
