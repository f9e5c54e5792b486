/*
 * Shows every size from the tamanhos table as a checkable list, ticked where the size is already
 * in the list passed in. m_codes holds each row's size code at the same index as its list item,
 * because both are appended in the same loop. OK reconciles m_sizes with the ticks and sorts it by
 * description, while toggleAll flips every tick at once.
 */
#include "masterdata/forms/listatamanhos.h"

#include "app/dbrow.h"
#include "app/dm.h"
#include "app/ui.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSqlRecord>
#include <QStyle>
#include <QVBoxLayout>

Tlistatamanhos::Tlistatamanhos(QWidget* parent, const QList<ProductSize>& current)
    : QDialog(parent), m_sizes(current), m_lista(new QListWidget(this))
{
    setObjectName(QStringLiteral("listatamanhos"));
    setWindowTitle(QStringLiteral("Lista de tamanhos"));
    m_lista->setObjectName(QStringLiteral("lista"));
    Ui::guarded([this] {
        for (const QSqlRecord& r :
             Db(Tdm::MainConnection)
                 .rows(QStringLiteral("SELECT codigo, descricao FROM tamanhos ORDER BY descricao"))) {
            const DbRow row(r);
            const int code = row.toInt(QStringLiteral("codigo"));
            auto* item = new QListWidgetItem(row.toString(QStringLiteral("descricao")), m_lista);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Ticked when any size already chosen has this code.
            const bool ticked =
                std::any_of(m_sizes.begin(), m_sizes.end(), [code](const ProductSize& s) { return s.tamanho == code; });
            item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
            m_codes << code;
        }
    });
    auto* all = new QPushButton(this);
    all->setObjectName(QStringLiteral("todos"));
    all->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    all->setToolTip(QStringLiteral("Seleccionar todos / nenhum"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel->setObjectName(QStringLiteral("cancelar"));
    connect(all, &QPushButton::clicked, this, &Tlistatamanhos::toggleAll);
    connect(ok, &QPushButton::clicked, this, &Tlistatamanhos::okClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* v = new QVBoxLayout(this);
    v->addWidget(m_lista);
    v->addLayout(buttons);
    resize(320, 420);
}

void Tlistatamanhos::toggleAll()
{
    // The flag decides, not the current ticks: the first click ticks all and the next clears all,
    // whatever was ticked by hand.
    m_all = !m_all;
    for (int i = 0; i < m_lista->count(); ++i)
        m_lista->item(i)->setCheckState(m_all ? Qt::Checked : Qt::Unchecked);
}

void Tlistatamanhos::okClick()
{
    // With no sizes listed, OK does nothing and the dialog stays open.
    if (m_lista->count() == 0)
        return;
    for (int i = 0; i < m_lista->count(); ++i) {
        const int code = m_codes[i];
        // Searched afresh for each row, since an erase below shifts the list.
        const auto at =
            std::find_if(m_sizes.begin(), m_sizes.end(), [code](const ProductSize& s) { return s.tamanho == code; });
        if (m_lista->item(i)->checkState() == Qt::Checked) {
            // Sizes already chosen are left as they are, so their other data survives; only new
            // ticks are appended, with the code and the shown description.
            if (at == m_sizes.end())
                m_sizes.append(ProductSize{code, m_lista->item(i)->text()});
        } else if (at != m_sizes.end()) {
            m_sizes.erase(at);
        }
    }
    // Example: sizes [M], with S and L ticked and M unticked, gives [L, S] after the erase, the
    // appends and this sort.
    std::sort(m_sizes.begin(), m_sizes.end(),
              [](const ProductSize& a, const ProductSize& b) { return a.descricao < b.descricao; });
    accept();
}
