/*
 * Builds and runs the line editor for a return note. The user types a barcode; the product and its
 * last edition are filled in, and that edition's stock and suggested return quantity are fetched.
 * Leave checks on the barcode and edition boxes drive these lookups. m_shownEdition records which
 * edition the figures belong to, so only a changed edition reloads them. Confirming builds a
 * ReturnLine. When modifying it becomes Line; when adding it is appended to Added and the boxes
 * are cleared for the next line.
 */
#include "masterdata/forms/editprd.h"

#include "app/text.h"
#include "app/ui.h"
#include "masterdata/forms/edithooks.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TeditPRD::TeditPRD(QWidget* parent, int supplier, const ReturnLine* line)
    : TNoteLineEditor(parent, supplier, line == nullptr)
{
    setObjectName(QStringLiteral("TeditPRD"));
    setWindowTitle(QStringLiteral("Produto a Devolver"));
    auto edit = [this](const char* name, int maxLength, bool typed) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        // Every box gets the digit filter. Boxes that are not typed are read-only and take no
        // focus, so they only show looked-up values.
        SetKeyFilter(e, FilterDigitKey);
        if (!typed) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
        }
        return e;
    };
    codbarras = edit("codbarras", 13, true);
    codigo = edit("codigo", 9, false);
    descricao = edit("descricao", 50, false);
    edicao = edit("edicao", 9, true);
    qtd = edit("qtd", 9, false);
    devolver = edit("devolver", 9, true);
    for (QLineEdit* e : {codigo, edicao, qtd, devolver}) {
        e->setFixedWidth(110);
        e->setAlignment(Qt::AlignRight);
    }
    codbarras->setFixedWidth(150);
    QGridLayout* g = addPage();
    SetLeaveCheck(codbarras, [this](const QString& t) { return codbarrasExit(t); });
    SetLeaveCheck(edicao, [this](const QString& t) { return edicaoExit(t); });
    // The quantity to return only has to be a whole number.
    SetLeaveCheck(devolver, [](const QString& t) { return Reported(WholeNumber(t), "Valor incorrecto!"); });

    const std::pair<const char*, QLineEdit*> rows[] = {
        {"Código de barras", codbarras}, {"Código", codigo}, {"Descrição", descricao},
        {"Edição nº", edicao},           {"Em stock", qtd},  {"Devolver", devolver}};
    int r = 0;
    for (const auto& [caption, e] : rows) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), g->parentWidget()), r, 0);
        g->addWidget(e, r++, 1);
    }
    descricao->setMinimumWidth(320);

    if (line) {
        showProduct(line->codbarras, line->codigo, line->descricao);
        edicao->setText(QString::number(line->edicao));
        qtd->setText(QString::number(line->qtd));
        devolver->setText(QString::number(line->devolver));
        // Marks the loaded edition as shown, so leaving the edition box unchanged keeps the stored
        // quantities.
        m_shownEdition = edicao->text();
    }
    EZSetup();
}

void TeditPRD::showStock()
{
    // An edition typed before the product was found has nothing to look up yet.
    if (codigo->text().isEmpty() || edicao->text().isEmpty())
        return;
    // Both the stock and the quantity to return are overwritten, including any quantity the user
    // typed.
    const ReturnStock s = ReturnNotes::stock(m_db, codigo->text().toInt(), edicao->text().toInt());
    qtd->setText(QString::number(s.qtd));
    devolver->setText(QString::number(s.devolver));
    m_shownEdition = edicao->text();
}

std::optional<QString> TeditPRD::codbarrasExit(const QString& text)
{
    return barcodeExit(text, [this](const SupplierProduct& p) {
        // A newly found product starts at its last edition, and that edition's stock follows at
        // once.
        edicao->setText(QString::number(ReturnNotes::lastEdition(m_db, p.codigo)));
        showStock();
    });
}

std::optional<QString> TeditPRD::edicaoExit(const QString& text)
{
    const std::optional<QString> n = Reported(WholeNumber(text), "Nº de edição incorrecto!");
    // Only another edition changes the figures: leaving it unchanged keeps the quantity typed.
    if (n && *n != m_shownEdition) {
        edicao->setText(*n);
        showStock();
    }
    return n;
}

void TeditPRD::confirmarClick()
{
    auto fail = [this](const char* message, QLineEdit* e) {
        Ui::error(QString::fromUtf8(message));
        e->setFocus();
    };
    if (codbarras->text().trimmed().isEmpty())
        return fail("Falta introduzir o código de barras", codbarras);
    if (codigo->text().isEmpty())
        return fail("Código de barras desconhecido!", codbarras);
    if (!WholeNumber(edicao->text()))
        return fail("Nº de edição incorrecto!", edicao);
    if (!WholeNumber(devolver->text()))
        return fail("Valor incorrecto!", devolver);
    // An empty stock box counts as 1.
    const int stock = qtd->text().trimmed().isEmpty() ? 1 : qtd->text().toInt();
    const ReturnLine l{
        codigo->text().toInt(),  edicao->text().toInt(), descricao->text(), codbarras->text().trimmed(), stock,
        devolver->text().toInt()};
    // When modifying, Line is written before confirmed() decides. Only when confirmed() returns
    // true does the line go into Added and the boxes reset.
    if (!m_adding)
        Line = l;
    if (!confirmed())
        return;
    Added << l;
    // Cleared so the next line's edition always counts as changed and loads its stock.
    m_shownEdition.clear();
    nextLine({codbarras, codigo, descricao, edicao, qtd, devolver});
}
