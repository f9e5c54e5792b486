/*
 * Builds and runs the line editor for a delivery note. Leaving the barcode box looks up the
 * product and fills in the next edition number, a quantity of 1 and the sale price. When they are
 * blank, it also fills the entry date and the return week. Leaving the week box turns the week
 * into a Monday-to-Sunday return period. The calendar buttons set either end of the period
 * directly. Confirming passes every box's text to DeliveryNotes::makeLine, which validates it and
 * builds the line; when adding, the line goes into Added and the product boxes reset.
 */
#include "masterdata/forms/editpre.h"

#include "app/clock.h"
#include "app/controls/euroedit.h"
#include "app/globals.h"
#include "app/settings.h"
#include "app/text.h"
#include "app/ui.h"
#include "masterdata/editions.h"
#include "masterdata/forms/calendario.h"
#include "masterdata/forms/edithooks.h"
#include "masterdata/isoweek.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

QLineEdit* TeditPRE::field(const char* name, int maxLength, QChar (*filter)(QChar))
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    // A filter is attached only when one is given, so boxes without one accept any key.
    if (filter)
        SetKeyFilter(e, filter);
    return e;
}

TeditPRE::TeditPRE(QWidget* parent, int supplier, const DeliveryLine* line)
    : TNoteLineEditor(parent, supplier, line == nullptr)
{
    setObjectName(QStringLiteral("TeditPRE"));
    setWindowTitle(QStringLiteral("Produtos com edições"));
    codbarras = field("codbarras", 13, FilterDigitKey);
    codigo = field("codigo", 9, nullptr);
    // The code and the description are filled only by the barcode lookup or from the loaded line.
    codigo->setReadOnly(true);
    codigo->setFocusPolicy(Qt::NoFocus);
    descricao = field("descricao", 50, nullptr);
    descricao->setReadOnly(true);
    descricao->setFocusPolicy(Qt::NoFocus);
    edicao = field("edicao", 9, FilterDigitKey);
    qtd = field("qtd", 9, FilterDigitKey);
    preco = new TEuroEdit(this);
    preco->setObjectName(QStringLiteral("preco"));
    criacao = field("criacao", 10, nullptr);
    semana = field("semana", 2, FilterDigitKey);
    auto dateField = [this](const char* name) {
        auto* e = new TDateField(QStringLiteral("Data incorrecta!"), this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(10);
        return e;
    };
    iniciodev = dateField("iniciodev");
    fimdev = dateField("fimdev");
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{codigo, edicao, qtd, criacao, semana, iniciodev, fimdev})
        e->setFixedWidth(110);
    codbarras->setFixedWidth(150);
    btiniciodev = new QToolButton(this);
    btiniciodev->setObjectName(QStringLiteral("btiniciodev"));
    btfimdev = new QToolButton(this);
    btfimdev->setObjectName(QStringLiteral("btfimdev"));
    for (QToolButton* b : {btiniciodev, btfimdev}) {
        b->setText(QStringLiteral("..."));
        b->setFocusPolicy(Qt::NoFocus);
    }
    QGridLayout* g = addPage();

    SetLeaveCheck(codbarras, [this](const QString& t) { return codbarrasExit(t); });
    SetLeaveCheck(edicao, [](const QString& t) { return Reported(WholeNumber(t), "Nº de edição incorrecto!"); });
    SetLeaveCheck(qtd, [](const QString& t) { return Reported(WholeNumber(t), "Quantidade incorrecta"); });
    // The leave check skips an empty box, so an emptied quantity becomes 1 here instead.
    connect(qtd, &QLineEdit::editingFinished, this, [this] {
        if (qtd->text().trimmed().isEmpty())
            qtd->setText(QStringLiteral("1"));
    });
    SetLeaveCheck(semana, [this](const QString& t) { return semanaExit(t); });
    auto pick = [this](TDateField* e) {
        // A cancelled pick leaves the date as it was.
        if (const auto day = Tcalendario::pick(this))
            e->setDate(*day);
    };
    connect(btiniciodev, &QToolButton::clicked, this, [pick, this] { Ui::guarded([&] { pick(iniciodev); }); });
    connect(btfimdev, &QToolButton::clicked, this, [pick, this] { Ui::guarded([&] { pick(fimdev); }); });

    auto label = [page = g->parentWidget()](const QString& t) { return new QLabel(t, page); };
    g->addWidget(label(QStringLiteral("Código de barras")), 0, 0);
    g->addWidget(codbarras, 0, 1);
    g->addWidget(label(QStringLiteral("Código")), 0, 2);
    g->addWidget(codigo, 0, 3);
    g->addWidget(label(QStringLiteral("Descrição")), 1, 0);
    g->addWidget(descricao, 1, 1, 1, 4);
    g->addWidget(label(QStringLiteral("Edição nº")), 2, 0);
    g->addWidget(edicao, 2, 1);
    g->addWidget(label(QStringLiteral("Quantidade")), 2, 2);
    g->addWidget(qtd, 2, 3);
    g->addWidget(label(QStringLiteral("Preço Venda")), 3, 0);
    auto* priceRow = new QHBoxLayout;
    priceRow->addWidget(preco);
    priceRow->addWidget(label(QStringLiteral("€")));
    priceRow->addStretch();
    g->addLayout(priceRow, 3, 1);
    g->addWidget(label(QStringLiteral("Data de entrada")), 3, 2);
    g->addWidget(criacao, 3, 3);
    g->addWidget(label(QStringLiteral("Semana devolução")), 4, 0);
    g->addWidget(semana, 4, 1);
    auto* period = new QHBoxLayout;
    period->addWidget(iniciodev);
    period->addWidget(btiniciodev);
    period->addWidget(label(QStringLiteral("e")));
    period->addWidget(fimdev);
    period->addWidget(btfimdev);
    period->addStretch();
    g->addWidget(label(QStringLiteral("Devolver entre")), 5, 0);
    g->addLayout(period, 5, 1, 1, 4);

    if (line) {
        showProduct(line->codbarras, line->codigo, line->descricao);
        edicao->setText(QString::number(line->edicao));
        qtd->setText(QString::number(line->qtd));
        preco->setText(line->preco.toPlain(2));
        criacao->setText(ShortDate(line->criacao));
        semana->setText(QString::number(line->semana));
        iniciodev->setDate(line->iniciodev);
        fimdev->setDate(line->fimdev);
    }
    // Tab moves from the barcode straight to the edition box.
    setTabOrder(codbarras, edicao);
    EZSetup();
}

std::optional<QString> TeditPRE::codbarrasExit(const QString& text)
{
    return barcodeExit(text, [this](const SupplierProduct& p) {
        edicao->setText(QString::number(Editions::nextNumber(m_db, p.codigo)));
        qtd->setText(QStringLiteral("1"));
        preco->setText(p.precovenda.toPlain(CurrencyDecimals()));
        if (criacao->text().trimmed().isEmpty())
            criacao->setText(ShortDate(run().workDateOrToday()));
        // Only a blank week is filled, with the working date's week. semanaExit is then called
        // directly so the return period follows; its result is dropped because the text is already
        // set.
        if (semana->text().trimmed().isEmpty()) {
            semana->setText(QString::number(IsoWeeks::of(run().workDateOrToday()).week));
            semanaExit(semana->text());
        }
    });
}

std::optional<QString> TeditPRE::semanaExit(const QString& text)
{
    // Text that is not a number becomes 0, and IsoWeeks::check decides on it. For example, " 7"
    // with a working date in ISO year Y is checked as week 7 of Y. If valid, it gives that week's
    // Monday and Sunday, and "7" goes back into the box.
    const int week = text.trimmed().toInt();
    const int year = IsoWeeks::of(run().workDateOrToday()).year;
    const QString bad = IsoWeeks::check(year, week);
    if (!bad.isEmpty()) {
        Ui::error(bad);
        return std::nullopt;
    }
    // Dereferenced because the check above passed.
    const WeekPeriod p = *IsoWeeks::period(year, week);
    iniciodev->setDate(p.monday);
    fimdev->setDate(p.sunday);
    return QString::number(week);
}

void TeditPRE::confirmarClick()
{
    const DeliveryLineInput in{codbarras->text(), codigo->text(), descricao->text(), edicao->text(),
                               qtd->text(),       preco->text(),  criacao->text(),   semana->text(),
                               iniciodev->text(), fimdev->text()};
    DeliveryLine l;
    // On failure, the message is shown and the focus moves to the child whose object name matches
    // f->field. This is why each box's objectName must match the field names makeLine reports.
    if (const std::optional<CheckFailure> f = DeliveryNotes::makeLine(in, run().workDateOrToday(), &l)) {
        Ui::error(f->message);
        if (auto* w = findChild<QWidget*>(f->field))
            w->setFocus();
        return;
    }
    if (!m_adding)
        Line = l;
    if (!confirmed())
        return;
    Added << l;
    // The week, the period and the entry date stay for the next line.
    criacao->setText(ShortDate(l.criacao));
    iniciodev->setDate(l.iniciodev);
    fimdev->setDate(l.fimdev);
    // The week box is not reset here, so it carries over to the next line along with the period.
    nextLine({codbarras, codigo, descricao, edicao, qtd, preco});
}
