/*
 * Offers three price buttons for a product and answers the price of the button touched. The prices
 * come from the line when it carries its own, otherwise from the product's prices in the main
 * database. A missing price disables its button. Each button keeps the rounded price it shows in a
 * property, and its click reads that property back as the answer.
 */
#include "till/forms/mudaprecos.h"

#include "app/dm.h"
#include "app/settings.h"
#include "app/ui.h"
#include "till/forms/touchkeypad.h"
#include "till/touchpickers.h"

#include <QShowEvent>
#include <QVBoxLayout>

Tmudaprecos::Tmudaprecos(int product, const std::optional<SalePrices>& linePrices, QWidget* parent) : QDialog(parent)
{
    setModal(true);
    Touch::styleDialog(this);
    setWindowTitle(QStringLiteral("Tabela de Preços"));

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 16, 16, 16);
    main->setSpacing(10);
    for (int i = 0; i < 3; ++i) {
        m_preco[i] = Touch::key(this, QStringLiteral("preco%1").arg(i + 1), QStringLiteral("..."), 320, 70);
        main->addWidget(m_preco[i]);
        connect(m_preco[i], &QPushButton::clicked, this, [this, i] {
            m_answer = m_preco[i]->property("price").value<Money>();
            accept();
        });
    }
    main->addSpacing(8);
    auto* cancel = Touch::key(this, QStringLiteral("btcancelar"), QStringLiteral("Cancelar"), 320, 60);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    main->addWidget(cancel);

    const int decimals = settings().PriceDecimals;
    std::array<std::optional<Money>, 3> prices;
    // Line prices take precedence, so the database is not read at all for such a line.
    if (linePrices) {
        prices = {(*linePrices)[0], (*linePrices)[1], (*linePrices)[2]};
    } else {
        try {
            prices = TouchPickers::ProductPrices(Db(Tdm::MainConnection), product);
        } catch (const DbError& err) {
            Ui::error(err.message());
            // The failure is only recorded here; showEvent rejects the dialog once it has been
            // shown.
            m_failed = true;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (!prices[i]) {
            m_preco[i]->setEnabled(false);
            continue;
        }
        // The price chosen is the one the button shows.
        const Money shown = prices[i]->rounded(decimals);
        m_preco[i]->setText(shown.toPlain(decimals));
        m_preco[i]->setProperty("price", QVariant::fromValue(shown));
    }
}

void Tmudaprecos::showEvent(QShowEvent* e)
{
    // The reject is queued so it runs after the show completes. A spontaneous show does not queue
    // it again.
    if (m_failed && !e->spontaneous())
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    QDialog::showEvent(e);
}
