/*
 * Base dialog for work that runs through a period one day at a time. The constructor makes the two
 * date fields, the hidden progress bar and Confirmar, whose click runs the subclass's
 * confirmarClick through Ui::guarded. A subclass builds its own group of fields and passes it to
 * setFields. While working, it calls beginDays once and then stepDay after each day.
 */
#include "backoffice/forms/dayrangedialog.h"

#include "app/controls/ezform.h"
#include "app/controls/listingfields.h"
#include "app/ui.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

DayRangeDialog::DayRangeDialog(const QString& confirmCaption, const QString& cancelCaption, QWidget* parent)
    : QDialog(parent),
      m_datainicial(new ListingDateField(QStringLiteral("datainicial"), QStringLiteral("Data inválida"), this)),
      m_datafinal(new ListingDateField(QStringLiteral("datafinal"), QStringLiteral("Data inválida"), this)),
      m_pb(new QProgressBar(this)), m_confirmar(new QPushButton(confirmCaption, this)), m_cancelCaption(cancelCaption)
{
    // The dialogs built on this one add their fields after the buttons.
    FollowLayoutOrderOnceBuilt(this);
    // The dialog deletes itself on close, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    m_datainicial->setFixedWidth(110);
    m_datafinal->setFixedWidth(110);
    m_pb->setObjectName(QStringLiteral("pb"));
    m_pb->hide();
    m_confirmar->setObjectName(QStringLiteral("confirmar"));
    connect(m_confirmar, &QPushButton::clicked, this, [this] { Ui::guarded([&] { confirmarClick(); }); });
}

void DayRangeDialog::setFields(QGroupBox* fields)
{
    auto* sair = new QPushButton(m_cancelCaption, this);
    sair->setObjectName(QStringLiteral("cancelar"));
    connect(sair, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_confirmar);
    buttons->addWidget(sair);
    auto* main = new QVBoxLayout(this);
    main->addWidget(fields);
    main->addWidget(m_pb);
    main->addLayout(buttons);
}

void DayRangeDialog::beginDays(QDate from, QDate to)
{
    m_confirmar->setEnabled(false);
    // Both ends count: a period of a single day gives a range of 1 step, and a period whose daysTo
    // is 6 gives 7.
    m_pb->setRange(0, int(from.daysTo(to)) + 1);
    m_pb->setValue(0);
    m_pb->show();
}

void DayRangeDialog::stepDay()
{
    m_pb->setValue(m_pb->value() + 1);
    // Lets the bar repaint but excludes user input, so clicks and keys wait until the work
    // returns.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void DayRangeDialog::showEvent(QShowEvent* e)
{
    // Only a show that the program asks for, not one the window system sends, fits the title.
    if (!e->spontaneous())
        FitTitle(this);
    QDialog::showEvent(e);
}
