/*
 * Dialog for choosing the plate of a customer's vehicle. Each showing loads the customer's stored
 * plates into a one-column list, and either a chosen row or a plate typed with Inserir becomes
 * m_plate and appears on the LED. OK needs an eight-character plate, stores it for the customer
 * and answers it. Manual answers an empty string, and Cancelar leaves the answer empty. A database
 * failure while loading reports the error and closes the dialog once it has shown.
 */
#include "till/forms/selviat.h"

#include "app/dm.h"
#include "app/ui.h"
#include "till/forms/alphapad.h"
#include "till/forms/touchkeypad.h"
#include "till/touchentry.h"
#include "till/touchpickers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

Tselviat::Tselviat(int customer, QWidget* parent)
    : QDialog(parent), m_customer(customer), m_lcdviat(Touch::led(this, QStringLiteral("lcdviat"), 8, 30)),
      m_lista(new QTableWidget(0, 1, this))
{
    setModal(true);
    Touch::styleDialog(this);
    setWindowTitle(QStringLiteral("Seleccione a viatura"));
    m_lcdviat->setAlignment(Qt::AlignCenter);

    Touch::setUpList(m_lista, QStringLiteral("viatura"), 42);
    m_lista->setFocusPolicy(Qt::NoFocus);
    // Row -1 arrives when the list has no current cell; reading item(-1, 0) then would fail.
    connect(m_lista, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            showPlate(m_lista->item(row, 0)->text());
    });

    auto* list = Touch::listWithArrows(this, m_lista, 64);

    auto* ins = Touch::key(this, QStringLiteral("btins"), QStringLiteral("Inserir"), 150, 64);
    auto* ok = Touch::key(this, QStringLiteral("btok"), QStringLiteral("OK"), 150, 64);
    auto* man = Touch::key(this, QStringLiteral("btman"), QStringLiteral("Manual"), 150, 64);
    auto* cancel = Touch::key(this, QStringLiteral("btcancel"), QStringLiteral("Cancelar"), 150, 64);
    connect(ins, &QPushButton::clicked, this, &Tselviat::insertClick);
    connect(ok, &QPushButton::clicked, this, &Tselviat::okClick);
    connect(man, &QPushButton::clicked, this, &Tselviat::manualClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ins);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(man);
    buttons->addWidget(cancel);

    auto* left = new QVBoxLayout;
    left->addWidget(m_lcdviat);
    left->addLayout(list, 1);
    auto* main = new QHBoxLayout(this);
    main->setContentsMargins(16, 16, 16, 16);
    main->setSpacing(16);
    main->addLayout(left, 1);
    main->addLayout(buttons);
    Touch::setLeastSize(this, 560, 420);
}

void Tselviat::showEvent(QShowEvent* e)
{
    if (!e->spontaneous()) {
        m_answer.reset();
        QStringList plates;
        try {
            plates = TouchPickers::VehiclePlates(Db(Tdm::MainConnection), m_customer);
        } catch (const DbError& err) {
            Ui::error(err.message());
            // The reject is queued so it runs after the show completes; plates stays empty, so the
            // list comes up with no rows.
            QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        }
        m_lista->setRowCount(plates.size());
        for (int i = 0; i < plates.size(); ++i) {
            auto* item = new QTableWidgetItem(plates[i]);
            item->setTextAlignment(Qt::AlignCenter);
            m_lista->setItem(i, 0, item);
        }
        // The LED starts blank; when there are plates, making the first row current fills it
        // through the currentCellChanged handler.
        showPlate(QString());
        if (!plates.isEmpty())
            m_lista->setCurrentCell(0, 0);
    }
    QDialog::showEvent(e);
}

void Tselviat::showPlate(const QString& plate)
{
    m_plate = plate;
    m_lcdviat->setText(plate);
}

void Tselviat::insertClick()
{
    Talphapad pad(QString(), this);
    pad.setUpperCase(true);
    const std::optional<QString> answer = pad.ask();
    if (!answer)
        return;
    const QString typed = answer->toUpper();
    // Only a plate that IsPlateFormat accepts replaces the shown one; otherwise the previous plate
    // stays on the LED.
    if (IsPlateFormat(typed))
        showPlate(typed);
    else
        Ui::error(QStringLiteral("A matricula da viatura deve estar no formato MM-MM-MM"));
}

void Tselviat::okClick()
{
    // With nothing chosen or typed, OK does nothing.
    if (m_plate.isEmpty())
        return;
    // Eight characters is the length of the MM-MM-MM form: three groups of two plus two dashes.
    if (m_plate.size() != 8) {
        Ui::error(QStringLiteral("Matricula incorrecta!"));
        return;
    }
    try {
        // A storage failure keeps the dialog open with no answer.
        TouchPickers::StoreVehiclePlate(Db(Tdm::MainConnection), m_customer, m_plate);
    } catch (const DbError& err) {
        Ui::error(err.message());
        return;
    }
    m_answer = m_plate;
    accept();
}

void Tselviat::manualClick()
{
    // An empty string, not an empty optional, tells "no vehicle" apart from a cancel.
    m_answer = QString();
    accept();
}
