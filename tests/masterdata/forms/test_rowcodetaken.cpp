#include "app/controls/masterlist.h"
#include "tests/masterdata/forms/menuformstest.h"
#include "tests/support/modalsteps.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class RowCodeTaken : public MenuFormsTest
{
};

// A row is open in its list's editor; another workstation removes it and adds a new row, which takes its code (new
// codes are the highest plus one). Confirming the editor is refused, and the new row keeps what it had.
TEST_F(RowCodeTaken, AnEditorDoesNotSaveOntoTheRowThatTookItsCode)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (1, 'Águas') ON CONFLICT DO NOTHING"));
    struct
    {
        const char *list, *table, *name;
        const char* columns; // written besides code and name, with `values`
        const char* values;
    } cases[] = {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const QString table = QString::fromLatin1(c.table);
        const auto put = [&](const char* name) {
            db().exec(QStringLiteral("DELETE FROM %1 WHERE codigo = 5").arg(table));
            db().exec(QStringLiteral("INSERT INTO %1 (codigo, %2%3) VALUES (5, '%4'%5)")
                          .arg(table, QLatin1String(c.name), QLatin1String(c.columns), QLatin1String(name),
                               QLatin1String(c.values)));
        };
        put("Antigo");
        std::unique_ptr<QDialog> form(formFactory(QString::fromLatin1(c.list))(nullptr));
        auto* list = qobject_cast<TMasterList*>(form.get());
        ASSERT_TRUE(list);
        list->show();
        for (int r = 0; r < list->lista->rowCount() && list->currentCode() != 5; ++r)
            list->lista->setCurrentCell(r, 0);
        ASSERT_EQ(list->currentCode(), 5);

        m_ui.clear();
        ModalSteps steps({[&](QWidget* editor) {
            put("Novo"); // removed elsewhere, and the next new row took its code
            editor->findChild<QLineEdit*>(QString::fromLatin1(c.name))->setText(QStringLiteral("Antigo renomeado"));
            editor->findChild<QPushButton*>(QStringLiteral("confirmar"))->click();
            editor->close();
        }});
        list->btmodClick();
        ASSERT_TRUE(steps.done());
        // (employees and users are warned first of an empty password, and go on)
        EXPECT_EQ(m_ui.texts().value(m_ui.texts().size() - 1).toStdString(),
                  "O código 5 já não é Antigo: é agora Novo. Nada foi gravado.");
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE codigo = 5").arg(QLatin1String(c.name), table))
                      .toString(),
                  QStringLiteral("Novo"));
    }
}

} // namespace
