/*
 * Builds the "Promoções" dialog that applies a promotion to one family's products or to all
 * products. Leaving a date field normalises it and leaving the percentage checks it, each showing
 * an error on bad input. Confirmar gathers the fields into a FamilyPromotion and lets
 * CheckFamilyPromotion refuse it, focusing the field it names by object name. Otherwise it applies
 * the promotion and sets m_dialogOk, and the dialog stays open for more; Sair only rejects.
 */
#include "masterdata/forms/promocoes.h"

#include "app/controls/alignedit.h"
#include "app/dm.h"
#include "app/text.h"
#include "app/ui.h"
#include "masterdata/productchecks.h"
#include "masterdata/promotions.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tpromocoes::Tpromocoes(QWidget* parent)
    : TcsEZForm(parent), m_db(Tdm::MainConnection), m_familia(new QComboBox(this)), m_promocao(new QComboBox(this)),
      m_inicioprom(new QLineEdit(this)), m_fimprom(new QLineEdit(this)), m_percentprom(new TAlignEdit(this))
{
    setObjectName(QStringLiteral("promocoes"));
    setWindowTitle(QStringLiteral("Promoções"));
    m_familia->setObjectName(QStringLiteral("familia"));
    m_familia->setMinimumWidth(240);
    // The PickList keeps the codes behind the box's entries and must exist before the fill below.
    m_pfamilia = std::make_unique<PickList>(m_familia);
    m_promocao->setObjectName(QStringLiteral("promocao"));
    m_promocao->addItems({QStringLiteral("Não"), QStringLiteral("Sim")});
    m_inicioprom->setObjectName(QStringLiteral("inicioprom"));
    m_fimprom->setObjectName(QStringLiteral("fimprom"));
    for (QLineEdit* e : {m_inicioprom, m_fimprom}) {
        e->setMaxLength(10);
        e->setFixedWidth(100);
        SetKeyFilter(e, FilterDateKey);
        // Runs on leaving the field: answers NormalisedDate's form of the text, or nullopt after
        // showing the error.
        SetLeaveCheck(e, [](const QString& t) -> std::optional<QString> {
            const std::optional<QString> s = NormalisedDate(t);
            if (!s)
                Ui::error(QStringLiteral("Data incorrecta!"));
            return s;
        });
    }
    m_percentprom->setObjectName(QStringLiteral("percentprom"));
    m_percentprom->setMaxLength(3);
    m_percentprom->setFixedWidth(60);
    m_percentprom->SetAlignment(taRightJustify);
    // CheckPercent gives one message for a malformed value and another for more than 100; either
    // is shown and nothing is answered.
    SetLeaveCheck(m_percentprom, [](const QString& t) -> std::optional<QString> {
        const PercentCheck p = CheckPercent(t, QStringLiteral("Valor de percentagem incorrecto!"),
                                            QStringLiteral("Não podem existir descontos superiores a 100%"));
        if (p.message) {
            Ui::error(*p.message);
            return std::nullopt;
        }
        return p.text;
    });

    auto* confirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    confirmar->setObjectName(QStringLiteral("confirmar"));
    confirmar->setDefault(true);
    auto* sair = new QPushButton(QStringLiteral("Sair"), this);
    sair->setObjectName(QStringLiteral("sair"));
    connect(confirmar, &QPushButton::clicked, this, [this] { Ui::guarded([this] { confirmClick(); }); });
    connect(sair, &QPushButton::clicked, this, &QDialog::reject);

    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Família"), this), 0, 0);
    g->addWidget(m_familia, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Em promoção"), this), 1, 0);
    g->addWidget(m_promocao, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Inicio"), this), 2, 0);
    g->addWidget(m_inicioprom, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Fim"), this), 2, 2);
    g->addWidget(m_fimprom, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("Percentagem"), this), 3, 0);
    g->addWidget(m_percentprom, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(confirmar);
    buttons->addWidget(sair);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addStretch();
    v->addLayout(buttons);

    // Family 0 is the placeholder "# NAO DEFINIDO #": promoting it would reach no real product.
    Ui::guarded([this] {
        // "Todas" comes first with code 0; confirmClick tells "all products" by box index, not by
        // that code.
        m_pfamilia->fill(m_db.rows(QStringLiteral(
                             "SELECT codigo, descricao FROM familias WHERE codigo <> 0 ORDER BY descricao, codigo")),
                         {QStringLiteral("Todas")}, {0});
    });
    EZSetup();
}

void Tpromocoes::confirmClick()
{
    // Index 0 ("Todas") and an empty box (-1) both mean all products; the promotion is on only
    // when "Sim", the second entry, is chosen.
    const FamilyPromotion p{m_familia->currentIndex() <= 0, m_pfamilia->code(), m_promocao->currentIndex() == 1,
                            m_inicioprom->text(),           m_fimprom->text(),  m_percentprom->text()};
    if (const std::optional<CheckFailure> f = CheckFamilyPromotion(p)) {
        Ui::error(f->message);
        // The failure names a field by object name, which is why every input received one above; a
        // name with no matching widget leaves the focus where it is.
        if (auto* w = findChild<QWidget*>(f->field))
            w->setFocus();
        return;
    }
    ApplyFamilyPromotion(m_db, p);
    Ui::info(QStringLiteral("Promoção aplicada com sucesso!"));
    // Set after each success and never cleared, so dialogOk tells whether any promotion was
    // applied while the dialog was open.
    m_dialogOk = true;
}
