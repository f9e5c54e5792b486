#include "app/controls/masterlist.h"
#include "tests/masterdata/forms/menuformstest.h"
#include "tests/support/modalsteps.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A list window over a table whose rows are seeded at code 5 with a name and the columns they need.
struct ListCase
{
    const char *list, *table, *name;
    const char* columns; // written besides code and name, with `values`
    const char* values;
};

const ListCase kLists[] = {
    {"Tfamilias", "familias", "descricao", "", ""},
    {"Tunidades", "unidades", "descricao", "", ""},
    {"Ttamanhos", "tamanhos", "descricao", "", ""},
    {"Tfrmcores", "cores", "descricao", ", cor", ", 255"},
    {"Tsubfamilias", "subfamilias", "descricao", ", familia", ", 1"},
    {"Ttipospagamento", "tipospagamento", "descricao", "", ""},
    {"Tiva", "iva", "descricao", ", factor", ", 5"},
    {"Tfornecedores", "fornecedores", "nome", "", ""},
    {"Tempregados", "empregados", "nome", "", ""},
    {"Tclientes", "clientes", "nome", "", ""},
    {"Tutilizadores", "utilizadores", "nome", ", login", ", 'LOGIN5'"},
    {"Tprop", "prop", "descricao", ", tipo, digitos, etiqueta", ", 1, 9, 'Etiqueta'"},
};

class RowCodeTaken : public MenuFormsTest
{
protected:
    // Code 5 of the case's table becomes a row of this name (another workstation removing one and adding the next).
    void put(const ListCase& c, const char* name)
    {
        const QString table = QString::fromLatin1(c.table);
        db().exec(QStringLiteral("DELETE FROM %1 WHERE codigo = 5").arg(table));
        db().exec(QStringLiteral("INSERT INTO %1 (codigo, %2%3) VALUES (5, '%4'%5)")
                      .arg(table, QLatin1String(c.name), QLatin1String(c.columns), QLatin1String(name),
                           QLatin1String(c.values)));
    }
    QString nameAt5(const ListCase& c)
    {
        return db()
            .scalar(
                QStringLiteral("SELECT %1 FROM %2 WHERE codigo = 5").arg(QLatin1String(c.name), QLatin1String(c.table)))
            .toString();
    }
    // The case's list window, shown, on the row with code 5.
    std::unique_ptr<TMasterList> openOn5(const ListCase& c)
    {
        std::unique_ptr<QDialog> form(formFactory(QString::fromLatin1(c.list))(nullptr));
        auto* list = qobject_cast<TMasterList*>(form.get());
        if (!list)
            return nullptr;
        form.release();
        list->show();
        for (int r = 0; r < list->lista->rowCount() && list->currentCode() != 5; ++r)
            list->lista->setCurrentCell(r, 0);
        return std::unique_ptr<TMasterList>(list);
    }
};

// Answers OK to the removal's question, first running `meanwhile` (another workstation acting while it is asked);
// every other message goes on to the test's own answers.
class AnswerRemoval
{
public:
    explicit AnswerRemoval(std::function<void()> meanwhile) : m_meanwhile(std::move(meanwhile))
    {
        m_previous = Ui::setHandler([this](const Ui::Message& m) {
            if (m.title != QStringLiteral("Confirmação"))
                return m_previous(m);
            ++asked;
            if (m_meanwhile)
                m_meanwhile();
            return Ui::Answer::Ok;
        });
    }
    ~AnswerRemoval() { Ui::setHandler(m_previous); }
    int asked = 0;

private:
    std::function<void()> m_meanwhile;
    Ui::Handler m_previous;
};

// A row is open in its list's editor; another workstation removes it and adds a new row, which takes its code (new
// codes are the highest plus one). Confirming the editor is refused, and the new row keeps what it had.
TEST_F(RowCodeTaken, AnEditorDoesNotSaveOntoTheRowThatTookItsCode)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (1, 'Águas') ON CONFLICT DO NOTHING"));
    for (const ListCase& c : kLists) {
        SCOPED_TRACE(c.list);
        put(c, "Antigo");
        const std::unique_ptr<TMasterList> list = openOn5(c);
        ASSERT_TRUE(list);
        ASSERT_EQ(list->currentCode(), 5);

        m_ui.clear();
        ModalSteps steps({[&](QWidget* editor) {
            put(c, "Novo"); // removed elsewhere, and the next new row took its code
            editor->findChild<QLineEdit*>(QString::fromLatin1(c.name))->setText(QStringLiteral("Antigo renomeado"));
            editor->findChild<QPushButton*>(QStringLiteral("confirmar"))->click();
            editor->close();
        }});
        list->btmodClick();
        ASSERT_TRUE(steps.done());
        // (employees and users are warned first of an empty password, and go on)
        EXPECT_EQ(m_ui.texts().value(m_ui.texts().size() - 1).toStdString(),
                  "O código 5 já não é Antigo: é agora Novo. Nada foi gravado.");
        EXPECT_EQ(nameAt5(c), QStringLiteral("Novo"));
    }
}

// A list shows a row; another workstation removes it and adds a new row, which takes its code. "Remover" on the
// list, whether the list was older than the change or the change came while the question was asked, removes
// nothing and says why; once the list shows what stands under the code, that row is removed as usual.
TEST_F(RowCodeTaken, AListDoesNotRemoveTheRowThatTookTheCodeItShows)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (1, 'Águas') ON CONFLICT DO NOTHING"));
    // An employee besides the one removed: the last one may not be.
    db().exec(QStringLiteral("INSERT INTO empregados (codigo, nome) VALUES (4, 'Outro') ON CONFLICT DO NOTHING"));
    const ListCase sheet{"Tfolhaservicos", "folhaservicos", "descricao", "", ""};
    std::vector<ListCase> lists(std::begin(kLists), std::end(kLists));
    lists.push_back(sheet);
    for (const ListCase& c : lists) {
        for (const bool whileAsked : {false, true}) {
            SCOPED_TRACE(std::string(c.list) + (whileAsked ? " (while asked)" : " (list older)"));
            put(c, "Antigo");
            const std::unique_ptr<TMasterList> list = openOn5(c);
            ASSERT_TRUE(list);
            ASSERT_EQ(list->currentCode(), 5);
            if (!whileAsked)
                put(c, "Novo");

            m_ui.clear();
            {
                AnswerRemoval answer([&] {
                    if (whileAsked)
                        put(c, "Novo");
                });
                list->btdelClick();
                if (whileAsked) {
                    EXPECT_EQ(answer.asked, 1);
                }
            }
            EXPECT_EQ(m_ui.texts().value(m_ui.texts().size() - 1).toStdString(),
                      "O código 5 já não é Antigo: é agora Novo. Nada foi removido.");
            EXPECT_EQ(nameAt5(c), QStringLiteral("Novo"));

            AnswerRemoval answer({});
            list->btdelClick();
            EXPECT_EQ(answer.asked, 1);
            EXPECT_FALSE(
                db().scalar(QStringLiteral("SELECT 1 FROM %1 WHERE codigo = 5").arg(QLatin1String(c.table))).isValid())
                << m_ui.texts().join(u'|').toStdString();
        }
    }
}

// A supplier or customer is open in its list's editor while another workstation changes its phone. The editor writes
// only what its user typed: an address typed is saved beside the phone changed elsewhere, and a phone typed over it
// is refused, naming the field and what it holds now, with nothing written.
TEST_F(RowCodeTaken, AnEditorWritesWhatItsUserChangedAndRefusesAColumnChangedElsewhereToo)
{
    TAVIX_REQUIRE_DB();
    for (const ListCase& c : {ListCase{"Tfornecedores", "fornecedores", "nome", "", ""},
                              ListCase{"Tclientes", "clientes", "nome", "", ""}}) {
        SCOPED_TRACE(c.list);
        const QString table = QString::fromLatin1(c.table);
        put(c, "Antigo");
        db().exec(QStringLiteral("UPDATE %1 SET telefone = '111', morada = 'Rua A' WHERE codigo = 5").arg(table));
        const auto column = [&](const char* name) {
            return db()
                .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE codigo = 5").arg(QLatin1String(name), table))
                .toString();
        };
        const std::unique_ptr<TMasterList> list = openOn5(c);
        ASSERT_TRUE(list);
        // The user types `field` while another workstation writes `phone` elsewhere.
        const auto edit = [&](const char* phone, const char* field, const char* typed) {
            m_ui.clear();
            ModalSteps steps({[&](QWidget* editor) {
                db().exec(
                    QStringLiteral("UPDATE %1 SET telefone = '%2' WHERE codigo = 5").arg(table, QLatin1String(phone)));
                editor->findChild<QLineEdit*>(QString::fromLatin1(field))->setText(QString::fromUtf8(typed));
                editor->findChild<QPushButton*>(QStringLiteral("confirmar"))->click();
                editor->close();
            }});
            list->btmodClick();
            ASSERT_TRUE(steps.done());
        };

        edit("222", "morada", "Rua B");
        EXPECT_EQ(m_ui.texts(), QStringList());
        EXPECT_EQ(column("morada"), QStringLiteral("Rua B"));
        EXPECT_EQ(column("telefone"), QStringLiteral("222"));

        edit("333", "telefone", "444");
        EXPECT_EQ(m_ui.texts().join(u'|').toStdString(),
                  "Outro posto de trabalho alterou \"Telefone\" (de \"222\" para \"333\") depois de esta janela "
                  "abrir.\nNada foi gravado: saia e abra a janela de novo para ver o que está gravado.");
        EXPECT_EQ(column("telefone"), QStringLiteral("333"));
        EXPECT_EQ(column("morada"), QStringLiteral("Rua B"));
    }
}

} // namespace
