/*
 * Builds the recalculation dialog on a day range. On confirmation it walks each day from the start
 * date to the end date inclusive, stepping the progress bar once per day. For each day it
 * recalculates either the day's totals or its credit notes at a typed VAT rate. The rate field
 * exists only in credit-note mode, so m_nciva is null otherwise and is only touched behind
 * m_creditNotes.
 */
#include "backoffice/forms/recalc.h"

#include "app/controls/listingfields.h"
#include "app/dm.h"
#include "app/ui.h"
#include "backoffice/recalculation.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

Trecalc::Trecalc(bool creditNotes, QWidget* parent)
    : DayRangeDialog(QStringLiteral("&Confirmar"), QStringLiteral("&Sair"), parent), m_creditNotes(creditNotes)
{
    setObjectName(creditNotes ? QStringLiteral("TrecalcNC") : QStringLiteral("Trecalc"));
    setWindowTitle(creditNotes ? QStringLiteral("Recalcular notas de crédito") : QStringLiteral("Recalcular totais"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Data Inicial"), m_datainicial);
    form->addRow(QStringLiteral("Data Final"), m_datafinal);
    if (creditNotes) {
        m_nciva = new QLineEdit(this);
        m_nciva->setObjectName(QStringLiteral("nciva"));
        m_nciva->setMaxLength(2);
        m_nciva->setFixedWidth(50);
        // With the two-character limit this admits only 0 to 99, but the field can still be left
        // empty, which the confirmation catches.
        m_nciva->setValidator(new QIntValidator(0, 99, m_nciva));
        form->addRow(QStringLiteral("Taxa de IVA (%)"), m_nciva);
        connect(m_nciva, &QLineEdit::editingFinished, this, [this] { Ui::guarded([this] { ncivaExit(); }); });
    }
    auto* group = new QGroupBox(creditNotes ? QString() : QStringLiteral("Introdução de datas"), this);
    group->setLayout(form);
    setFields(group);
}

// The rate as the number it is ("07" becomes "7"); the focus goes on wherever it was going.
void Trecalc::ncivaExit()
{
    const QString text = m_nciva->text().trimmed();
    if (text.isEmpty())
        return;
    bool ok = false;
    const int rate = text.toInt(&ok);
    if (ok)
        m_nciva->setText(QString::number(rate));
    else
        Ui::error(QStringLiteral("Taxa de iva incorrecta!"));
}

void Trecalc::confirmarClick()
{
    const auto period = ReadDateRange(m_datainicial, m_datafinal);
    if (!period)
        return;
    const auto [from, to] = *period;
    bool ok = true;
    // Outside credit-note mode ok stays true and the rate is 0, so the error below can only come
    // from the rate field. An empty field fails toInt and lands there.
    const int rate = m_creditNotes ? m_nciva->text().trimmed().toInt(&ok) : 0;
    if (!ok) {
        Ui::error(QStringLiteral("Taxa de iva incorrecta!"));
        m_nciva->setFocus();
        return;
    }
    const Db db(Tdm::MainConnection);
    beginDays(from, to);
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        stepDay();
        if (m_creditNotes)
            RecalculateDayCreditNotes(db, d, rate);
        else
            RecalculateDayTotals(db, d);
    }
    m_pb->hide();
    Ui::info(m_creditNotes ? QStringLiteral("Notas de Crédito recalculadas com sucesso!")
                           : QStringLiteral("Totais recalculados com sucesso!"));
    m_confirmar->setEnabled(true);
}
