/*
 * Builds the shared frame of the product lists. It puts the product hints and the single search
 * task into the description before the base list is built. It lays out the chooser box, a
 * digits-only code field and "Procurar" above the grid. F1 and the search task both reach the
 * subclass's searchClick, and the button reaches procurarClick, each run through Ui::guarded.
 * Subclasses fill the box, supply both handlers and set RunSearch.
 */
#include "masterdata/forms/productmasterlist.h"

#include "app/dm.h"
#include "app/text.h"
#include "app/ui.h"
#include "masterdata/forms/edithooks.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Tag of the "Procurar [F1]" task that taskClick tests for, so a subclass adding its own tasks
// must use other tags (Tprodutos uses 8).
constexpr int SearchTag = 4;

// Works on a copy taken by value: the three hints are overwritten and any tasks the caller listed
// are replaced by the one search task.
MasterListDesc withProductTasks(MasterListDesc d)
{
    d.addHint = QStringLiteral("Adicionar um novo produto");
    d.modifyHint = QStringLiteral("Modificar o produto seleccionado");
    d.removeHint = QStringLiteral("Remover o produto seleccionado");
    d.tasks = {{QStringLiteral("Procurar [F1]"), QStringLiteral("Pesquisa de produtos"), 18, SearchTag}};
    return d;
}

} // namespace

TProductMasterList::TProductMasterList(const MasterTable& table, MasterListDesc desc, const ProductListFilter& filter,
                                       QWidget* parent)
    : TMasterList(Db(Tdm::MainConnection), table, withProductTasks(std::move(desc)), parent),
      m_box(new QComboBox(this)), m_codigo(new QLineEdit(this))
{
    m_box->setObjectName(filter.boxName);
    m_box->setMinimumWidth(filter.boxWidth);
    m_codigo->setObjectName(QStringLiteral("codigo"));
    m_codigo->setMaxLength(filter.codeLength);
    m_codigo->setFixedWidth(filter.codeWidth);
    SetKeyFilter(m_codigo, FilterDigitKey);
    auto* procurar = new QPushButton(QStringLiteral("Procurar"), this);
    procurar->setObjectName(QStringLiteral("procurar"));
    procurar->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(filter.boxCaption, this));
    // When the box does not stretch, the stretch sits between the box and the code caption, so the
    // code field and "Procurar" are pushed to the right.
    row->addWidget(m_box, filter.boxStretches ? 1 : 0);
    if (!filter.boxStretches)
        row->addStretch();
    row->addWidget(new QLabel(filter.codeCaption, this));
    row->addWidget(m_codigo);
    row->addWidget(procurar);
    m_top->addLayout(row);
    connect(procurar, &QPushButton::clicked, this, [this] { Ui::guarded([this] { procurarClick(); }); });

    // The key handler already set is captured and chained: F1 is consumed by setting the key to 0,
    // so the earlier handler never sees it, and every other key passes through unchanged.
    const auto baseKeys = OnKeyDown;
    OnKeyDown = [this, baseKeys](int& key, Qt::KeyboardModifiers mods) {
        if (key == Qt::Key_F1) {
            key = 0;
            Ui::guarded([this] { searchClick(); });
            return;
        }
        baseKeys(key, mods);
    };
}

void TProductMasterList::taskClick(int tag)
{
    if (tag == SearchTag)
        searchClick();
}
