/*
 * Checks the main window's menu bar and toolbar against a table of the shop's menu, and what each
 * item does when triggered. Forms are replaced with Recorder through registerForm, a report with
 * PreviewSpy through registerReport, and the till and waiting window through startupHooks.
 * Triggering an item therefore shows which form it opened, which filter it filled and which rows
 * it previewed. The clock is fixed at 15/03/2026 while WorkDate is set months away, which shows
 * that the prefills follow the clock. Items are found by objectName through main.item, and
 * refreshMenuState makes the menu recheck which items can run after registrations or hooks change.
 */
#include "app/clock.h"
#include "app/controls/listingfilter.h"
#include "app/dm.h"
#include "app/forms/backscreen.h"
#include "app/forms/formregistry.h"
#include "app/forms/main.h"
#include "app/forms/mainmenu.h"
#include "app/forms/reportregistry.h"
#include "app/forms/startuphooks.h"
#include "app/globals.h"
#include "app/report/report.h"
#include "app/report/reportoutput.h"
#include "app/settings.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// The menu as the shop's users know it: path, item name, hidden/disabled, what the form opens with.
struct Expected
{
    // Captions are joined by " > ", as pathOf builds them, with each shortcut's & kept.
    const char* path;
    const char* name;
    const char* state; // "" shown, "H" hidden, "HD" hidden and disabled
    // A key of the dates map in the first test. "-" means the form opens with nothing filled; a
    // word the map lacks, such as "report", means the item is checked but not triggered.
    const char* prefill;
};

// Every leaf item with an objectName on the menu bar, toolbar aside, must appear here; the first
// test checks this in both directions.
const Expected Menu[] = {
    {"&Ficheiro > FrontOffice", "FrontOffice1", "", "-"},
    {"&Ficheiro > Produtos > Ficheiro de Produtos", "Produtos1", "", "-"},
    {"&Ficheiro > Produtos > Produtos com edições", "Produtocomdevolues1", "", "-"},
    {"&Ficheiro > &Clientes", "Clientes1", "", "-"},
    {"&Ficheiro > &Tickets", "ickets1", "", "month"},
    {"&Ficheiro > &Vendas a Dinheiro", "VendasaDinheiro1", "", "month"},
    {"&Ficheiro > Facturas", "Facturas1", "", "month"},
    {"&Ficheiro > Recibos", "Recibos1", "", "month"},
    {"&Ficheiro > &Notas de Crédito", "NotasdeCrdito1", "", "month"},
    {"&Ficheiro > &Fechos de Caixa", "FechosdeCaixa1", "", "month"},
    {"&Ficheiro > &Cópias de Segurança > Copiar ficheiro backup para outra pasta",
     "Fazercpiasdeseguranaparaoutrapasta1", "H", "-"},
    {"&Ficheiro > &Cópias de Segurança > &Criação de cópia de segurança", "Criaodecpiadesegurana1", "", "-"},
    {"&Ficheiro > &Cópias de Segurança > Reposição de cópia de segurança", "Reposiodecpiadesegurana1", "", "-"},
    {"&Ficheiro > &Sair", "Sair1", "", "-"},
    {"&Tabelas > &Famílias", "Famlias1", "", "-"},
    {"&Tabelas > &SubFamílias", "SubFamlias1", "", "-"},
    {"&Tabelas > &Unidades", "Unidades1", "", "-"},
    {"&Tabelas > Fornece&dores", "Fornecedores1", "", "-"},
    {"&Tabelas > &Iva", "Iva1", "", "-"},
    {"&Tabelas > &Tipos de Pagamento", "iposdePagamento1", "H", "-"},
    {"&Tabelas > Vídeos Publicitários", "JaneladeEspera1", "", "-"},
    {"&Tabelas > &Compras de Produtos", "ComprasdeProdutos1", "", "-"},
    {"&Tabelas > Características de &Produtos", "CaractersticasdeProdutos1", "H", "-"},
    {"&Tabelas > Inserção directa de produtos", "Inserodirectadeprodutos1", "", "-"},
    {"&Tabelas > Tamanhos", "amanhos1", "", "-"},
    {"&Tabelas > Cores", "Cores1", "", "-"},
    {"&Tabelas > Ficha de Serviço", "FichadeServio1", "", "-"},
    {"Edições > Produtos com Edições", "ProdutoscomEdies1", "", "-"},
    {"Edições > Guias de Fornecedores", "GuiasdeFornecedores1", "", "-"},
    {"Edições > Devolução de Produtos", "DevoluodeProdutos1", "", "-"},
    {"&Listagens > &Produtos > &Geral > Por Descrição", "PorDescrio1", "", "report"},
    {"&Listagens > &Produtos > &Geral > Por Código", "PorCdigo1", "", "report"},
    {"&Listagens > &Produtos > &Por Família", "PorFamlia2", "", "-"},
    {"&Listagens > &Produtos > P&or SubFamília", "PorSubFamlia1", "", "-"},
    {"&Listagens > &Produtos > Po&r Fornecedor", "PorFornecedor1", "", "suppliers"},
    {"&Listagens > &Produtos > Por Características", "PorCaractersticas1", "", "-"},
    {"&Listagens > &Produtos > Por Taxa de Iva", "PorTaxadeIva1", "", "-"},
    {"&Listagens > &Produtos > Etiquetas", "Etiquetas1", "", "-"},
    {"&Listagens > &Famílias", "Famlias2", "", "-"},
    {"&Listagens > &SubFamílias > &Geral", "Geral1", "", "-"},
    {"&Listagens > &SubFamílias > &Por Família", "PorFamlia1", "", "-"},
    {"&Listagens > &Unidades", "Unidades2", "", "-"},
    {"&Listagens > &Iva", "Iva2", "", "-"},
    {"&Listagens > &Tipos de Pagamento", "iposdePagamento2", "", "-"},
    {"&Listagens > Inventário > Folha de Inventário", "FolhadeInventrio1", "", "data"},
    {"&Listagens > Inventário > Acerto de Inventário", "AcertodeInventrio1", "", "data"},
    {"L&istagens de Resultados > Contabilidade > Resultados Periódicos", "ResultadosPeridicos1", "", "-"},
    {"L&istagens de Resultados > Contabilidade > Totais para Contabilidade", "otaldeVendas1", "", "today"},
    {"L&istagens de Resultados > Contabilidade > Documentos Anulados", "DocumentosAnulados1", "", "-"},
    {"L&istagens de Resultados > &Documentos > Listagem Geral", "ListagemGeral1", "", "2000"},
    {"L&istagens de Resultados > &Produtos > &Venda de Produtos", "VendadeProdutos1", "", "year"},
    {"L&istagens de Resultados > &Produtos > Ve&nda de Produtos por Famílias", "VendadeProdutosporFamliaPersonalizado1",
     "", "month"},
    {"L&istagens de Resultados > &Produtos > Venda de Produtos por Datas", "VendadeProdutosporDatas1", "", "year"},
    {"L&istagens de Resultados > &Extracto de Clientes > Listagem de Conta Corrente de Clientes", "Geral2", "",
     "report"},
    {"L&istagens de Resultados > &Extracto de Clientes > Listagem de Conta Corrente de Clientes Personalizado",
     "ListagemdeContaCorrentedeClientesPersonalizado1", "", "customers+2000"},
    {"L&istagens de Resultados > E&mpregados > Totais Gerais", "otaisGerais1", "", "report"},
    {"L&istagens de Resultados > E&mpregados > Totais Gerais Personalizado", "otaisGeraisPersonalizado1", "",
     "employees+2000"},
    {"L&istagens de Resultados > E&mpregados > Detalhe de Vendas", "DetalhedeVendas1", "", "employees+2000"},
    {"L&istagens de Resultados > E&mpregados > &Resultado de Venda de Produtos", "ResultadodeVendadeProdutos1", "",
     "employees+2000"},
    {"L&istagens de Resultados > &Vendas > &Resumo de Vendas por Taxa de IVA", "ResumodeVendasporTaxadeIVA1", "",
     "2000"},
    {"L&istagens de Resultados > &Vendas > &Total de Vendas por Meses", "otaldeVendasporMeses1", "", "-"},
    {"L&istagens de Resultados > &Vendas > Vendas de Famílias por Taxa de Iva", "VendasdeFamliasporTaxadeIva1", "",
     "-"},
    {"L&istagens de Resultados > &Tipos de Pagamento > Listagem de Valores por Tipo de Pagamento",
     "ListagemdeValoresporTipodePagamento1", "", "2000"},
    {"L&istagens de Resultados > &Consumos Internos > Consumos Internos entre Datas", "ConsumosInternosGerais1", "",
     "employees+2000"},
    {"L&istagens de Resultados > &Stock > &Produtos > &Produtos em Stock", "ProdutosemStock1", "", "report"},
    {"L&istagens de Resultados > &Stock > &Produtos > P&rodutos com Stock Negativo", "ProdutoscomStockNegativo1", "",
     "report"},
    {"L&istagens de Resultados > &Stock > &Produtos > Pr&odutos com Stock dentro dos Limites",
     "ProdutoscomStockdentrodosLimites1", "", "report"},
    {"L&istagens de Resultados > &Stock > &Produtos > Pro&dutos com Stock abaixo do limite mínimo", "ProdutoscomStock1",
     "", "report"},
    {"L&istagens de Resultados > &Stock > &Produtos > Prod&utos com Stock acima do limite máximo",
     "ProdutoscomStockacimadolimitemximo1", "", "report"},
    {"L&istagens de Resultados > &Stock > &Produtos > Cores e Tamanhos", "CoreseTamanhos1", "", "-"},
    {"L&istagens de Resultados > &Stock > &Fornecedores > &Compras", "Compras1", "", "suppliers+2000"},
    {"L&istagens de Resultados > &Stock > &Fornecedores > &Detalhe de Compras", "DetalhedeCompras1", "",
     "supplier list+2000"},
    {"L&istagens de Resultados > &Stock > &Totais > &Total de Produtos em Stock", "otaldeProdutosemStock1", "",
     "report"},
    {"L&istagens de Resultados > &Stock > &Totais > Inventário na Data", "StockExistentenaData1", "", "-"},
    {"L&istagens de Resultados > Detalhe de Vendas", "DetalhedeVendas2", "", "today"},
    {"L&istagens de Resultados > Detalhe de Vendas por Tipo de Documento", "DetalhedeVendasporTipodeDocumento1", "",
     "-"},
    {"L&istagens de Resultados > Marcações de Ponto", "MarcaesdePonto1", "", "-"},
    {"L&istagens de Resultados > Comissões de Empregados", "ComissesdeEmpregados1", "", "-"},
    {"&Configuração > &Empregados", "Empregados1", "", "-"},
    {"&Configuração > &Utilizadores", "Utilizadores1", "", "-"},
    {"&Configuração > &Mensagem", "Mensagem1", "H", "-"},
    {"&Configuração > Aplicação", "Aplicao1", "", "-"},
    {"&Configuração > &Empresa", "Empresa1", "HD", "-"},
    {"&Configuração > Lançar janela de espera", "Lanarjaneladeespera1", "", "-"},
    {"&Configuração > Fechar janela de espera", "Fecharjaneladeespera1", "", "-"},
    {"&Configuração > Recalcular totais", "Recalculartotais1", "", "-"},
    {"&Configuração > Recalcular notas de crédito", "Recalcularnotasdecrdito1", "", "-"},
    {"&Sobre", "Sobre1", "", "-"},
};

// The path of captions down to an action of the menu bar.
QString pathOf(const QMenuBar* bar, const QAction* target)
{
    // std::function lets the lambda call itself. The walk is depth first: it builds each caption
    // path on the way down and returns the first path whose action is target.
    std::function<QString(const QList<QAction*>&, const QString&)> walk = [&](const QList<QAction*>& actions,
                                                                              const QString& prefix) -> QString {
        for (QAction* a : actions) {
            const QString here = prefix.isEmpty() ? a->text() : prefix + " > " + a->text();
            if (a == target)
                return here;
            // A submenu is searched before the actions after it; an empty result means target is
            // not below it, and the loop moves on.
            if (a->menu())
                if (QString found = walk(a->menu()->actions(), here); !found.isEmpty())
                    return found;
        }
        // The result is empty when target is not on the bar at all.
        return {};
    };
    return walk(bar->actions(), {});
}

// A filter form standing in for the real ones: it notes what it was opened with and closes at once.
class Recorder : public QDialog, public ListingFilterForm
{
public:
    using QDialog::QDialog;
    // Keeps the filter the menu filled in, so that exec can report it.
    void acceptFilter(const ListingFilter& filter) override { m_filter = filter; }
    // Fields are written in a fixed order (period, codes, date, suppliers) and joined with |. For
    // example, customers+2000 gives 01/01/2000|15/03/2026|3|Ana|9|Zé: the period, then the lowest
    // and highest customer codes with their names.
    int exec() override
    {
        const auto date = [](const QDate& d) { return d.toString("dd/MM/yyyy"); };
        QStringList fields;
        if (m_filter.period)
            fields << date(m_filter.period->first) << date(m_filter.period->second);
        if (const auto& c = m_filter.codes)
            fields << c->codigoinicial << c->nomeinicial << c->codigofinal << c->nomefinal;
        if (m_filter.date)
            fields << date(*m_filter.date);
        // names and codes are lists appended element by element. The suppliers prefill gives
        // Alfa|Zeta|6|5: the names sorted, then the codes in the names' order.
        if (m_filter.suppliers)
            fields << m_filter.suppliers->names << m_filter.suppliers->codes;
        // QString's == treats null and empty as equal, so every empty field is dropped and an
        // absent part leaves no gap in the joined text.
        fields.removeAll(QString());
        opened << fields.join('|');
        // Rejected closes the form as if cancelled, so nothing further follows from it.
        return Rejected;
    }
    // It is static so that entries outlive each Recorder, of which the factory makes one per open.
    static inline QStringList opened;

private:
    ListingFilter m_filter;
};

class MainMenu : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        run() = RunState{};
        settings() = Settings{};
        m_dm.cn = db();
        dm = &m_dm;
        startupHooks() = StartupHooks{};
        // opened is shared by every test and every Recorder, so it is emptied first.
        Recorder::opened.clear();
        // The computer's date; the access dialog moved the working date elsewhere.
        Clock::set(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        // 1 July is far from the clock's 15 March, so any prefill that used WorkDate would show up
        // in the recorded dates.
        run().WorkDate = QDate(2026, 7, 1);
    }
    void TearDown() override
    {
        // nullopt returns Clock to the real time for the tests that follow.
        Clock::set(std::nullopt);
        startupHooks() = StartupHooks{};
        dm = nullptr;
    }
    // Gives factory f to the target of every OpenForm entry. An empty f, as passed in a later
    // test, leaves those items with no form to open.
    static void registerEveryForm(FormFactory f)
    {
        for (const MenuEntry& e : MainMenuEntries())
            if (e.action == MenuAction::OpenForm)
                registerForm(e.target, f);
    }

    ScriptedUi ui;

private:
    Tdm m_dm;
};

TEST_F(MainMenu, ItemsStandWhereTheShopExpectsThemAndOpenTheirFormsWithTheirPrefills)
{
    // The tables are emptied and refilled so the lowest and highest codes are known: customers run
    // from 3 Ana to 9 Zé, employees from 2 Rui to 8 Sara, and suppliers are 5 Zeta and 6 Alfa.
    db().exec("DELETE FROM clientes");
    db().exec("DELETE FROM empregados");
    db().exec("DELETE FROM fornecedores");
    db().exec("INSERT INTO clientes (codigo, nome) VALUES (9, 'Zé'), (3, 'Ana')");
    db().exec("INSERT INTO empregados (codigo, nome) VALUES (2, 'Rui'), (8, 'Sara')");
    db().exec("INSERT INTO fornecedores (codigo, nome) VALUES (5, 'Zeta'), (6, 'Alfa')");
    registerEveryForm([](QWidget* parent) { return new Recorder(parent); });
    // Each value is Recorder's joined text for a prefill. month runs from the first of the clock's
    // month to its day, year from 1 January, and 2000 from 1 January 2000. today and data use the
    // clock's day alone.
    const QMap<QString, QString> dates{{"-", ""},
                                       {"month", "01/03/2026|15/03/2026"},
                                       {"year", "01/01/2026|15/03/2026"},
                                       {"2000", "01/01/2000|15/03/2026"},
                                       {"today", "15/03/2026|15/03/2026"},
                                       {"data", "15/03/2026"},
                                       {"customers+2000", "01/01/2000|15/03/2026|3|Ana|9|Zé"},
                                       {"employees+2000", "01/01/2000|15/03/2026|2|Rui|8|Sara"},
                                       {"suppliers+2000", "01/01/2000|15/03/2026|5|Zeta|6|Alfa"},
                                       {"suppliers", "Alfa|Zeta|6|5"},
                                       {"supplier list+2000", "01/01/2000|15/03/2026|Alfa|Zeta|6|5"}};

    Tmain main;
    QList<QAction*> seen;
    for (const Expected& x : Menu) {
        SCOPED_TRACE(x.name);
        QAction* a = main.item(x.name);
        ASSERT_NE(a, nullptr);
        seen << a;
        EXPECT_EQ(pathOf(main.menuBar(), a), QString::fromUtf8(x.path));
        // H in state means hidden; D, checked just below, means disabled.
        EXPECT_EQ(a->isVisible(), !QByteArray(x.state).contains('H'));
        if (QByteArray(x.state).contains('D')) {
            EXPECT_FALSE(a->isEnabled());
        }
        // Entries sitting directly on the menu bar have no icon, and every item inside a menu has
        // one.
        EXPECT_EQ(a->icon().isNull(), a->parent() == main.menuBar()); // icons inside the menus
        // Items whose prefill is not a key of dates, such as report, are checked for place and
        // state only.
        if (!dates.contains(x.prefill))
            continue;
        Recorder::opened.clear();
        a->trigger();
        // FrontOffice1 and the Lanar and Fechar items have their own tests below. None of these
        // four is compared with opened here.
        if (QByteArray(x.name) == "FrontOffice1" || QByteArray(x.name) == "Sair1" ||
            QByteArray(x.name).startsWith("Lanar") || QByteArray(x.name).startsWith("Fechar"))
            continue;
        // A disabled item opens nothing.
        EXPECT_EQ(Recorder::opened, QByteArray(x.state).contains('D') ? QStringList() : QStringList{dates[x.prefill]});
    }
    // Nothing on the menu bar beyond the list above, and the inventory submenu hidden and disabled.
    for (QAction* a : main.menuBar()->findChildren<QAction*>())
        if (!a->menu() && !a->isSeparator() && !a->objectName().isEmpty() && a->parent() != main.tb) {
            // Fails with the name of any leaf action on the bar, outside main.tb, that Menu leaves
            // out.
            EXPECT_TRUE(seen.contains(a)) << a->objectName().toStdString();
        }
    // The submenu is found by its objectName, which joins its two captions with |. Its items are
    // listed above as shown, yet the submenu itself is hidden and disabled.
    auto* inventory = main.findChild<QMenu*>("&Listagens|Inventário");
    ASSERT_NE(inventory, nullptr);
    EXPECT_FALSE(inventory->menuAction()->isVisible());
    EXPECT_FALSE(inventory->menuAction()->isEnabled());
    EXPECT_TRUE(ui.shown().isEmpty()) << ui.texts().join('|').toStdString();
}

TEST_F(MainMenu, AnItemThatFillsItsFormOpensNoFormThatCannotTakeIt)
{
    // A form that is no ListingFilterForm: the menu says so instead of showing it unfilled.
    class Plain : public QDialog
    {
    public:
        using QDialog::QDialog;
        int exec() override
        {
            Recorder::opened << "plain";
            return Rejected;
        }
    };
    // Tvd is the form behind VendasaDinheiro1, whose prefill is month and so needs a
    // ListingFilterForm to receive it.
    registerForm("Tvd", [](QWidget* parent) { return new Plain(parent); });
    Tmain main;
    main.item("VendasaDinheiro1")->trigger();
    // Plain's exec never ran, since it would have written to opened; a single message names the
    // mismatch instead.
    EXPECT_TRUE(Recorder::opened.isEmpty());
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts().first().contains("não recebe o que o menu lhe preenche"))
        << ui.texts().first().toStdString();
}

TEST_F(MainMenu, ToolbarCreditNotesStartIn2000WhileTheMenuItemStartsThisMonth)
{
    registerForm("Tncredito", [](QWidget* parent) { return new Recorder(parent); });
    Tmain main;
    // Both open Tncredito. The toolbar button starts the period on 1 January 2000, the menu item
    // on the first of the clock's month.
    main.item("ToolbarButton977")->trigger();
    main.item("NotasdeCrdito1")->trigger();
    EXPECT_EQ(Recorder::opened, (QStringList{"01/01/2000|15/03/2026", "01/03/2026|15/03/2026"}));

    // This is the toolbar's order, in which 977 comes after 974 and 9713 before 9710; hints holds
    // each button's tooltip at the same index.
    const QStringList buttons{"bt1",
                              "ToolbarButton971",
                              "ToolbarButton972",
                              "ToolbarButton973",
                              "ToolbarButton974",
                              "ToolbarButton977",
                              "ToolbarButton975",
                              "ToolbarButton976",
                              "ToolbarButton978",
                              "ToolbarButton979",
                              "ToolbarButton9713",
                              "ToolbarButton9710"};
    const QStringList hints{"Produtos",
                            "Clientes",
                            "Famílias",
                            "SubFamílias",
                            "Unidades",
                            "Notas de Crédito",
                            "Fornecedores",
                            "Iva",
                            "Empregados",
                            "Utilizadores",
                            "Compras a Fornecedores",
                            "Sair da Aplicação"};
    QStringList names, tips;
    for (QAction* a : main.tb->actions()) {
        names << a->objectName();
        tips << a->toolTip();
    }
    EXPECT_EQ(names, buttons);
    EXPECT_EQ(tips, hints);
}

TEST_F(MainMenu, ItemsWaitForTheirFormsReportsAndTillWindows)
{
    // Every form factory and both reports are registered empty, so their items must show as
    // unavailable; only Tfamilias and Tempresa get a real factory.
    registerEveryForm({});
    for (const char* r : {"Trptprodstock", "Trptprodutos"})
        registerReport(r, {});
    registerForm("Tfamilias", [](QWidget* parent) { return new Recorder(parent); });
    registerForm("Tempresa", [](QWidget* parent) { return new Recorder(parent); });
    Tmain main;
    struct Case
    {
        const char* item;
        bool enabled;
    };
    // Famílias is enabled from both the menu and the toolbar, while SubFamílias, lacking a
    // factory, is disabled from both. Empresa1 stays disabled despite its factory, as in the
    // table. ProdutosemStock1, FrontOffice1 and Lanarjaneladeespera1 turn on only once the report
    // and the two hooks are set below. Sair1 and ToolbarButton9710 are always enabled.
    for (const Case& c : {Case{"Famlias1", true}, Case{"ToolbarButton972", true}, Case{"SubFamlias1", false},
                          Case{"ToolbarButton973", false}, Case{"Empresa1", false}, Case{"ProdutosemStock1", false},
                          Case{"FrontOffice1", false}, Case{"Lanarjaneladeespera1", false}, Case{"Sair1", true},
                          Case{"ToolbarButton9710", true}})
        EXPECT_EQ(main.item(c.item)->isEnabled(), c.enabled) << c.item;

    registerReport("Trptprodstock", [] { return std::make_unique<Report>(); });
    startupHooks().operatorSignIn = [] {};
    startupHooks().showSpot = [] {};
    // refreshMenuState makes the menu recheck what the new report and hooks allow. Even after the
    // refresh, with no closeSpot hook set, Fecharjaneladeespera1 stays disabled.
    main.refreshMenuState();
    for (const char* item : {"ProdutosemStock1", "FrontOffice1", "Lanarjaneladeespera1"})
        EXPECT_TRUE(main.item(item)->isEnabled()) << item;
    EXPECT_FALSE(main.item("Fecharjaneladeespera1")->isEnabled());
    // Trptprodstock is registered empty again, so later tests find it as this test first did.
    registerReport("Trptprodstock", {});
}

// A report laid out with the company's texts in its footer; the preview notes the rows it was given.
class PreviewSpy
{
public:
    // The factory builds a report with one detail field, codigo, and two footer texts, empresa and
    // contrib, both starting as "?". m_report keeps a plain pointer to it, while the report itself
    // is handed to the caller.
    explicit PreviewSpy(const QString& reportClass) : m_class(reportClass)
    {
        registerReport(reportClass, [this] {
            auto r = std::make_unique<Report>();
            r->detail().setHeight(5).addField(0, 0, 80, 5, "codigo");
            r->pageFooter().setHeight(5).addText(0, 0, 80, 5, "?", "empresa");
            r->pageFooter().addText(100, 0, 40, 5, "?", "contrib");
            m_report = r.get();
            return r;
        });
        // The preview handler is swapped for one that records, per preview, the codes joined by
        // spaces and then the two footer texts. It reads m_report, so it relies on the report made
        // above still being alive when the preview runs. The previous handler is kept for the
        // destructor.
        m_previous = ReportOutput::setPreviewHandler([this](const ReportDocument&) {
            QStringList codes;
            for (int i = 0; i < m_report->rows().rowCount(); ++i)
                codes << m_report->rows().row(i).value(0).toString();
            previews << codes.join(' ') + " / " + m_report->text("empresa").text() + " / " +
                            m_report->text("contrib").text();
        });
    }
    // Restores the previous handler and registers the report empty, so the spy's effects end with
    // its scope.
    ~PreviewSpy()
    {
        ReportOutput::setPreviewHandler(m_previous);
        registerReport(m_class, {});
    }
    QStringList previews;

private:
    QString m_class;
    Report* m_report = nullptr;
    ReportOutput::PreviewHandler m_previous;
};

TEST_F(MainMenu, StockListingPreviewsTheSessionsRowsWithTheCompanyOrSaysThereIsNothing)
{
    // Both stock tables start empty. produtos rows may already exist, hence ON CONFLICT DO
    // NOTHING.
    db().exec("DELETE FROM existencias");
    db().exec("DELETE FROM existenciatemp");
    db().exec("INSERT INTO produtos (codigo, descricao) VALUES (71, 'Arroz'), (72, 'Massa') ON CONFLICT DO NOTHING");
    // With stkmin at 5, the stock of 0 for 71 and of 3 for 72 are both below the minimum.
    db().exec("INSERT INTO existencias (codigo, stkmin, stkmax, existencia) VALUES (71, 5, 10, 0), (72, 5, 10, 3)");
    // This row belongs to session 99, another workstation's; this test's session is 7.
    db().exec("INSERT INTO existenciatemp (codigo, produto, existencia, sessao) VALUES (1, 'Outro posto', 1, 99)");
    run().SessionId = 7;
    settings().CompanyName = "Loja do Bairro, Lda";
    settings().CompanyTaxNo = "501234567";
    // The spy takes Trptprodstockmin, the report that ProdutoscomStock1 previews, and the two
    // settings above should appear in its footer texts.
    PreviewSpy spy("Trptprodstockmin");
    Tmain main;
    // With its report registered by the spy, the item must be enabled.
    ASSERT_TRUE(main.item("ProdutoscomStock1")->isEnabled());
    main.item("ProdutoscomStock1")->trigger();
    // Zero stock below the minimum is kept; the other workstation's row is neither shown nor removed.
    EXPECT_EQ(spy.previews, QStringList{"71 72 / Loja do Bairro, Lda / 501234567"});
    EXPECT_TRUE(ui.shown().isEmpty()) << ui.texts().join('|').toStdString();
    // The listing uses this session's rows alone, and the row of session 99 still exists
    // afterwards.
    EXPECT_EQ(db().scalar("SELECT count(*) FROM existenciatemp WHERE sessao = 99").toInt(), 1);

    spy.previews.clear();
    // With stkmin at 0, neither 0 nor 3 is below it, so the listing has no rows and says so
    // instead of previewing.
    db().exec("UPDATE existencias SET stkmin = 0");
    main.item("ProdutoscomStock1")->trigger();
    EXPECT_TRUE(spy.previews.isEmpty());
    EXPECT_EQ(ui.texts(), QStringList{"Não existem dados para processar"});

    ui.clear();
    // With no stock rows at all, the same message comes.
    db().exec("DELETE FROM existencias");
    main.item("ProdutoscomStock1")->trigger();
    EXPECT_EQ(ui.texts(), QStringList{"Não existem dados para processar"});
}

TEST_F(MainMenu, FrontOfficeRunsTheTillOverItsBackdropAndComesBack)
{
    QStringList seen;
    auto backdropShowing = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Tbackscreen*>(w) && w->isVisible())
                return true;
        return false;
    };
    int signedIn = 0;
    startupHooks().operatorSignIn = [&] {
        seen << QStringLiteral("sign in, backdrop %1").arg(backdropShowing());
        // The id in signedIn decides whether the sales screen follows: 0 stops after sign-in, 3
        // goes on.
        op().CurrentOperatorId = signedIn;
    };
    startupHooks().salesScreen = [&] { seen << QStringLiteral("sales screen, backdrop %1").arg(backdropShowing()); };
    Tmain main;
    main.show();
    main.refreshMenuState();
    // The hooks were set before main was built, and the menu is refreshed before FrontOffice1 is
    // triggered.
    main.item("FrontOffice1")->trigger();
    EXPECT_EQ(seen, QStringList{"sign in, backdrop 1"});
    // The backdrop is checked only after pending events have been processed.
    QApplication::processEvents();
    EXPECT_FALSE(backdropShowing());

    seen.clear();
    signedIn = 3;
    main.item("FrontOffice1")->trigger();
    EXPECT_EQ(seen, (QStringList{"sign in, backdrop 1", "sales screen, backdrop 1"}));
    QApplication::processEvents();
    EXPECT_FALSE(backdropShowing());
    // Unlike the till start-up in test_main, the main window is still showing after the till
    // returns, and the operator stays 3.
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(op().CurrentOperatorId, 3);
}

TEST_F(MainMenu, WaitingWindowShowsOnceAndAgainAfterClosingAndByItselfWhenSetToAuto)
{
    int shows = 0, closes = 0;
    startupHooks().showSpot = [&] {
        ++shows;
        run().SpotCreated = true;
        run().SpotShowing = true;
    };
    startupHooks().closeSpot = [&] {
        ++closes;
        run().SpotShowing = false;
    };
    Tmain main;
    main.refreshMenuState();
    main.item("Fecharjaneladeespera1")->trigger(); // not showing: nothing
    main.item("Lanarjaneladeespera1")->trigger();
    // A second Lanar while the spot is showing does not open another one.
    main.item("Lanarjaneladeespera1")->trigger();
    EXPECT_EQ(shows, 1);
    main.item("Fecharjaneladeespera1")->trigger();
    main.item("Lanarjaneladeespera1")->trigger();
    // Both counts go into one comparison so a failure prints the pair. The expected pair is two
    // shows and one close, since the Fechar before the first Lanar did nothing.
    EXPECT_EQ(QStringList({QString::number(shows), QString::number(closes)}), (QStringList{"2", "1"}));

    // The start-up's timer opens it once, and only when "Espera em auto" is on.
    for (bool automatic : {false, true}) {
        shows = 0;
        // Each round starts with no spot showing and the count at zero, so the first round leaves
        // nothing behind for the second.
        run().SpotShowing = false;
        settings().AutoWaitWindow = automatic;
        // A 1 ms interval makes the timer fire at once. The handler's decision is seen as the
        // timer going inactive, with up to 30 s allowed.
        main.ttlancamento()->setInterval(1);
        main.ttlancamento()->start();
        // Its handler stops it first: stopped, it has decided.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !main.ttlancamento()->isActive(); }, 30000));
        EXPECT_EQ(shows, automatic ? 1 : 0);
    }
}

} // namespace
