/*
 * Edits a supplier delivery note by setting up the shared supplier-note editor with the delivery
 * texts and keeping the note's lines in m_lines. The base editor calls back through lineCells to
 * show each line, and through addLines and modifyLine, which open the TeditPRE line editor. It
 * calls saveNote to store the header and the lines together.
 */
#include "masterdata/forms/editgf.h"

#include "app/dates.h"
#include "masterdata/forms/editpre.h"

#include <QLabel>
#include <QTableWidget>

namespace {

TSupplierNoteEditor::Texts deliveryTexts()
{
    return {QStringLiteral("Guia de Entrada de Artigos com Edições"),
            QStringLiteral("(# - Corresponde a uma Nova Guia)"),
            QStringLiteral("&Confirmar Entrada de Artigos [F3]"),
            {QStringLiteral("CÓDIGO"), QStringLiteral("EDIÇÃO"), QStringLiteral("CÓD. BARRAS"),
             QStringLiteral("DESIGNAÇÃO"), QStringLiteral("QTD"), QStringLiteral("PREÇO"), QStringLiteral("SEM"),
             QStringLiteral("DEV. ATÉ")},
            {0, 1, 4, 5, 6},
            true};
}

} // namespace

TeditGF::TeditGF(QWidget* parent, const DeliveryNote* loaded)
    : TSupplierNoteEditor(SupplierNoteKind::Delivery, deliveryTexts(), loaded ? &loaded->header : nullptr, parent)
{
    setObjectName(QStringLiteral("TeditGF"));
    if (loaded)
        m_lines = loaded->lines;
    // Runs after the loaded lines are copied, so the grid built from lineCells shows them from the
    // start.
    refreshGrid(0);
    EZSetup();
}

QStringList TeditGF::lineCells(int i) const
{
    const DeliveryLine& l = m_lines[i];
    return {
        QString::number(l.codigo), QString::number(l.edicao), l.codbarras,        l.descricao, QString::number(l.qtd),
        l.preco.formatEuro(),      QString::number(l.semana), ShortDate(l.fimdev)};
}

int TeditGF::addLines()
{
    TeditPRE editor(this, supplier(), nullptr);
    editor.exec();
    // The editor was opened for adding and may add several lines before it closes, so all of Added
    // is appended. The index of the last new line is returned, and -1 tells the caller nothing was
    // added.
    if (editor.Added.isEmpty())
        return -1;
    m_lines << editor.Added;
    return int(m_lines.size()) - 1;
}

bool TeditGF::modifyLine(int i)
{
    TeditPRE editor(this, supplier(), &m_lines[i]);
    editor.exec();
    // The line is replaced only when the editor saved it; otherwise the grid keeps the old line.
    if (!editor.RecordSaved)
        return false;
    m_lines[i] = editor.Line;
    return true;
}

int TeditGF::saveNote(SupplierNoteHeader& h)
{
    DeliveryNote note{h, m_lines};
    const int number = DeliveryNotes::save(m_db, note);
    // note.header is copied back into h, so anything the save set in the header reaches the
    // caller.
    h = note.header;
    return number;
}
