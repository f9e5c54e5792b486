/*
 * Holds the main window's menu and toolbar as constant tables, built once from small factory
 * helpers and read through the exported accessors. Each menu row pairs a '|'-joined caption path
 * with a handler name, an action kind, a target class name and an optional date or code prefill.
 * Toolbar rows either point at a menu row through its handler (sameAs) or carry their own target
 * and prefill. Lookup helpers find a row by handler, derive an item's objectName from its handler,
 * and turn a Prefill kind into the start and end dates for a given day.
 */
#include "app/forms/mainmenu.h"

namespace {

using A = MenuAction;
using P = Prefill;
using I = MenuIcon;
using L = Listing;

// Builds an OpenForm row; action, listing, hidden and disabled keep the MenuEntry defaults, so
// callers change only what differs. The path is decoded as UTF-8 because captions carry accented
// letters, while handler and target are plain ASCII identifiers read as Latin-1.
MenuEntry form(const char* path, const char* handler, const char* target, P prefill = P::None, I icon = I::None)
{
    MenuEntry e;
    e.path = QString::fromUtf8(path);
    e.handler = QString::fromLatin1(handler);
    e.target = QString::fromLatin1(target);
    e.prefill = prefill;
    e.icon = icon;
    return e;
}

// Takes the row by value and returns the changed copy, so it wraps a form(...) call inline; only
// the Empresa row passes disabled = true.
MenuEntry hidden(MenuEntry e, bool disabled = false)
{
    e.hidden = true;
    e.disabled = disabled;
    return e;
}

// Reuses form() with an empty target, so these rows name no class; the action kind alone says what
// the window does for them.
MenuEntry action(const char* path, const char* handler, A a, I icon)
{
    // Starts from an OpenForm row and overwrites only the action; prefill stays None because none
    // of these actions opens a form to fill.
    MenuEntry e = form(path, handler, "", P::None, icon);
    e.action = a;
    return e;
}

// Here target is the report's class name rather than a form's, and the Listing value picks which
// listing is filled before the preview.
MenuEntry preview(const char* path, const char* handler, const char* report, L listing)
{
    // Every preview row gets the Listing icon, whatever the caller would like.
    MenuEntry e = form(path, handler, report, P::None, I::Listing);
    e.action = A::Preview;
    e.listing = listing;
    return e;
}

// Rows follow the menu order they are written in, grouped by their first path segment; a
// single-segment path such as "&Sobre" has no submenu above it. One target may appear under two
// handlers, as Tprodedicoes does, so the target does not identify a row.
QList<MenuEntry> buildMenu()
{
    return {
        // &Ficheiro
        action("&Ficheiro|FrontOffice", "FrontOffice1Click", A::FrontOffice, I::Till),
        form("&Ficheiro|Produtos|Ficheiro de Produtos", "Produtos1Click", "Tprodutos", P::None, I::Table),
        form("&Ficheiro|Produtos|Produtos com edições", "Produtocomdevolues1Click", "Tprodedicoes", P::None, I::Table),
        form("&Ficheiro|&Clientes", "Clientes1Click", "Tclientes", P::None, I::People),
        form("&Ficheiro|&Tickets", "ickets1Click", "Ttickets", P::Month, I::Document),
        form("&Ficheiro|&Vendas a Dinheiro", "VendasaDinheiro1Click", "Tvd", P::Month, I::Document),
        form("&Ficheiro|Facturas", "Facturas1Click", "Tfacturas", P::Month, I::Document),
        form("&Ficheiro|Recibos", "Recibos1Click", "Trc", P::Month, I::Document),
        form("&Ficheiro|&Notas de Crédito", "NotasdeCrdito1Click", "Tncredito", P::Month, I::Document),
        form("&Ficheiro|&Fechos de Caixa", "FechosdeCaixa1Click", "Tfechocaixa", P::Month, I::Document),
        hidden(form("&Ficheiro|&Cópias de Segurança|Copiar ficheiro backup para outra pasta",
                    "Fazercpiasdeseguranaparaoutrapasta1Click", "Tsegura", P::None, I::Backup)),
        form("&Ficheiro|&Cópias de Segurança|&Criação de cópia de segurança", "Criaodecpiadesegurana1Click",
             "Tmakebackup2", P::None, I::Backup),
        // The backup window's restore constructor registers under a name of its own.
        form("&Ficheiro|&Cópias de Segurança|Reposição de cópia de segurança", "Reposiodecpiadesegurana1Click",
             "Tmakebackup2Restore", P::None, I::Restore),
        action("&Ficheiro|&Sair", "Sair1Click", A::Exit, I::Exit),

        // &Tabelas
        form("&Tabelas|&Famílias", "Famlias1Click", "Tfamilias", P::None, I::Table),
        form("&Tabelas|&SubFamílias", "SubFamlias1Click", "Tsubfamilias", P::None, I::Table),
        form("&Tabelas|&Unidades", "Unidades1Click", "Tunidades", P::None, I::Table),
        form("&Tabelas|Fornece&dores", "Fornecedores1Click", "Tfornecedores", P::None, I::People),
        form("&Tabelas|&Iva", "Iva1Click", "Tiva", P::None, I::Table),
        hidden(form("&Tabelas|&Tipos de Pagamento", "iposdePagamento1Click", "Ttipospagamento", P::None, I::Table)),
        form("&Tabelas|Vídeos Publicitários", "JaneladeEspera1Click", "Ttrailers", P::None, I::Spot),
        form("&Tabelas|&Compras de Produtos", "ComprasdeProdutos1Click", "TCompras", P::None, I::Document),
        hidden(form("&Tabelas|Características de &Produtos", "CaractersticasdeProdutos1Click", "Tprop", P::None,
                    I::Table)),
        form("&Tabelas|Inserção directa de produtos", "Inserodirectadeprodutos1Click", "Tinsertprod", P::None,
             I::Table),
        form("&Tabelas|Tamanhos", "amanhos1Click", "Ttamanhos", P::None, I::Table),
        form("&Tabelas|Cores", "Cores1Click", "Tfrmcores", P::None, I::Table),
        form("&Tabelas|Ficha de Serviço", "FichadeServio1Click", "Tfolhaservicos", P::None, I::Document),

        // Edições
        form("Edições|Produtos com Edições", "ProdutoscomEdies1Click", "Tprodedicoes", P::None, I::Table),
        form("Edições|Guias de Fornecedores", "GuiasdeFornecedores1Click", "TGuiasForn", P::None, I::Document),
        form("Edições|Devolução de Produtos", "DevoluodeProdutos1Click", "Tguiasdev", P::None, I::Document),

        // &Listagens
        preview("&Listagens|&Produtos|&Geral|Por Descrição", "PorDescrio1Click", "Trptprodutos",
                L::ProductsByDescription),
        preview("&Listagens|&Produtos|&Geral|Por Código", "PorCdigo1Click", "Trptprodutoscodigo", L::ProductsByCode),
        form("&Listagens|&Produtos|&Por Família", "PorFamlia2Click", "Tprodutosfam", P::None, I::Listing),
        form("&Listagens|&Produtos|P&or SubFamília", "PorSubFamlia1Click", "Tprodutossubfam", P::None, I::Listing),
        form("&Listagens|&Produtos|Po&r Fornecedor", "PorFornecedor1Click", "Tprodutosforn", P::SupplierList,
             I::Listing),
        form("&Listagens|&Produtos|Por Características", "PorCaractersticas1Click", "Tlistcaracteristicas", P::None,
             I::Listing),
        form("&Listagens|&Produtos|Por Taxa de Iva", "PorTaxadeIva1Click", "TProdutosPorTaxaDeIva", P::None,
             I::Listing),
        form("&Listagens|&Produtos|Etiquetas", "Etiquetas1Click", "Tlistetiq", P::None, I::Listing),
        form("&Listagens|&Famílias", "Famlias2Click", "Tlistfamilias", P::None, I::Listing),
        form("&Listagens|&SubFamílias|&Geral", "Geral1Click", "Tlistsubfamilias", P::None, I::Listing),
        form("&Listagens|&SubFamílias|&Por Família", "PorFamlia1Click", "Tlistsubfamiliasfamilia", P::None, I::Listing),
        form("&Listagens|&Unidades", "Unidades2Click", "Tlistunidades", P::None, I::Listing),
        form("&Listagens|&Iva", "Iva2Click", "Tlistiva", P::None, I::Listing),
        form("&Listagens|&Tipos de Pagamento", "iposdePagamento2Click", "Tlisttipospagamento", P::None, I::Listing),
        form("&Listagens|Inventário|Folha de Inventário", "FolhadeInventrio1Click", "Tfolinv", P::InventoryDate,
             I::Stock),
        form("&Listagens|Inventário|Acerto de Inventário", "AcertodeInventrio1Click", "Tacertostk", P::InventoryDate,
             I::Stock),

        // L&istagens de Resultados
        form("L&istagens de Resultados|Contabilidade|Resultados Periódicos", "ResultadosPeridicos1Click",
             "Tlistresperiodicos", P::None, I::Listing),
        form("L&istagens de Resultados|Contabilidade|Totais para Contabilidade", "otaldeVendas1Click", "Ttotvendas",
             P::Today, I::Listing),
        form("L&istagens de Resultados|Contabilidade|Documentos Anulados", "DocumentosAnulados1Click",
             "Tlistdocanulados", P::None, I::Listing),
        form("L&istagens de Resultados|&Documentos|Listagem Geral", "ListagemGeral1Click", "Tlistdoc", P::Y2000,
             I::Listing),
        form("L&istagens de Resultados|&Produtos|&Venda de Produtos", "VendadeProdutos1Click", "Tprodqtd", P::Year,
             I::Listing),
        form("L&istagens de Resultados|&Produtos|Ve&nda de Produtos por Famílias",
             "VendadeProdutosporFamliaPersonalizado1Click", "Tlistprodfam", P::Month, I::Listing),
        form("L&istagens de Resultados|&Produtos|Venda de Produtos por Datas", "VendadeProdutosporDatas1Click",
             "Tlistproddata", P::Year, I::Listing),
        preview("L&istagens de Resultados|&Extracto de Clientes|Listagem de Conta Corrente de Clientes", "Geral2Click",
                "Textcligeral", L::CustomerAccounts),
        form("L&istagens de Resultados|&Extracto de Clientes|Listagem de Conta Corrente de Clientes Personalizado",
             "ListagemdeContaCorrentedeClientesPersonalizado1Click", "Tlistclientes", P::CustomerRange, I::Listing),
        preview("L&istagens de Resultados|E&mpregados|Totais Gerais", "otaisGerais1Click", "Trptresempgeral",
                L::EmployeeTotals),
        form("L&istagens de Resultados|E&mpregados|Totais Gerais Personalizado", "otaisGeraisPersonalizado1Click",
             "Tlistemp", P::EmployeeRange, I::Listing),
        form("L&istagens de Resultados|E&mpregados|Detalhe de Vendas", "DetalhedeVendas1Click", "Tlistempdet",
             P::EmployeeRange, I::Listing),
        form("L&istagens de Resultados|E&mpregados|&Resultado de Venda de Produtos", "ResultadodeVendadeProdutos1Click",
             "Tresemppro", P::EmployeeRange, I::Listing),
        form("L&istagens de Resultados|&Vendas|&Resumo de Vendas por Taxa de IVA", "ResumodeVendasporTaxadeIVA1Click",
             "Tresveniva", P::Y2000, I::Listing),
        form("L&istagens de Resultados|&Vendas|&Total de Vendas por Meses", "otaldeVendasporMeses1Click", "Tgrafmes",
             P::None, I::Listing),
        form("L&istagens de Resultados|&Vendas|Vendas de Famílias por Taxa de Iva", "VendasdeFamliasporTaxadeIva1Click",
             "Tlistvenivafam", P::None, I::Listing),
        form("L&istagens de Resultados|&Tipos de Pagamento|Listagem de Valores por Tipo de Pagamento",
             "ListagemdeValoresporTipodePagamento1Click", "Tresvenpag", P::Y2000, I::Listing),
        form("L&istagens de Resultados|&Consumos Internos|Consumos Internos entre Datas",
             "ConsumosInternosGerais1Click", "Tconsinternosgeral", P::EmployeeRange, I::Listing),
        preview("L&istagens de Resultados|&Stock|&Produtos|&Produtos em Stock", "ProdutosemStock1Click",
                "Trptprodstock", L::StockInStock),
        preview("L&istagens de Resultados|&Stock|&Produtos|P&rodutos com Stock Negativo",
                "ProdutoscomStockNegativo1Click", "Trptprodstockneg", L::StockNegative),
        preview("L&istagens de Resultados|&Stock|&Produtos|Pr&odutos com Stock dentro dos Limites",
                "ProdutoscomStockdentrodosLimites1Click", "Trptprodstocklim", L::StockWithinLimits),
        preview("L&istagens de Resultados|&Stock|&Produtos|Pro&dutos com Stock abaixo do limite mínimo",
                "ProdutoscomStock1Click", "Trptprodstockmin", L::StockBelowMinimum),
        preview("L&istagens de Resultados|&Stock|&Produtos|Prod&utos com Stock acima do limite máximo",
                "ProdutoscomStockacimadolimitemximo1Click", "Trptprodstockmax", L::StockAboveMaximum),
        form("L&istagens de Resultados|&Stock|&Produtos|Cores e Tamanhos", "CoreseTamanhos1Click", "Tprodselect",
             P::None, I::Stock),
        form("L&istagens de Resultados|&Stock|&Fornecedores|&Compras", "Compras1Click", "Textcompforn",
             P::SupplierRange, I::Listing),
        form("L&istagens de Resultados|&Stock|&Fornecedores|&Detalhe de Compras", "DetalhedeCompras1Click",
             "Tdetcompras", P::SupplierListAnd2000, I::Listing),
        preview("L&istagens de Resultados|&Stock|&Totais|&Total de Produtos em Stock", "otaldeProdutosemStock1Click",
                "Trptstocktotal", L::StockTotal),
        form("L&istagens de Resultados|&Stock|&Totais|Inventário na Data", "StockExistentenaData1Click",
             "Texistenciasnadata", P::None, I::Stock),
        form("L&istagens de Resultados|Detalhe de Vendas", "DetalhedeVendas2Click", "Tdetvendas", P::Today, I::Listing),
        form("L&istagens de Resultados|Detalhe de Vendas por Tipo de Documento",
             "DetalhedeVendasporTipodeDocumento1Click", "Tselvendas", P::None, I::Listing),
        form("L&istagens de Resultados|Marcações de Ponto", "MarcaesdePonto1Click", "Tlistponto", P::None, I::Listing),
        form("L&istagens de Resultados|Comissões de Empregados", "ComissesdeEmpregados1Click", "Tcomissoes", P::None,
             I::Listing),

        // &Configuração
        form("&Configuração|&Empregados", "Empregados1Click", "Tempregados", P::None, I::People),
        form("&Configuração|&Utilizadores", "Utilizadores1Click", "Tutilizadores", P::None, I::People),
        hidden(form("&Configuração|&Mensagem", "Mensagem1Click", "Tmensagens", P::None, I::Document)),
        form("&Configuração|Aplicação", "Aplicao1Click", "Tconfiguracao", P::None, I::Settings),
        hidden(form("&Configuração|&Empresa", "Empresa1Click", "Tempresa", P::None, I::Settings), true),
        action("&Configuração|Lançar janela de espera", "Lanarjaneladeespera1Click", A::ShowSpot, I::Spot),
        action("&Configuração|Fechar janela de espera", "Fecharjaneladeespera1Click", A::CloseSpot, I::Spot),
        form("&Configuração|Recalcular totais", "Recalculartotais1Click", "Trecalc", P::None, I::Settings),
        form("&Configuração|Recalcular notas de crédito", "Recalcularnotasdecrdito1Click", "TrecalcNC", P::None,
             I::Settings),

        // &Sobre: an item of the menu bar itself
        form("&Sobre", "Sobre1Click", "Tabout", P::None, I::About),
    };
}

// Toolbar rows from this helper keep the OpenForm action, an empty target and no prefill; they act
// through the menu row named by sameAs.
ToolbarEntry button(const char* name, const char* hint, const char* sameAs, const char* glyph)
{
    ToolbarEntry b;
    b.name = QString::fromLatin1(name);
    // Hints and glyphs are decoded as UTF-8 because they may hold accented letters or a non-ASCII
    // symbol, as the exit button's glyph does.
    b.hint = QString::fromUtf8(hint);
    b.sameAs = QString::fromLatin1(sameAs);
    b.glyph = QString::fromUtf8(glyph);
    return b;
}

QList<ToolbarEntry> buildToolbar()
{
    // The credit-note button passes an empty sameAs, so the window cannot borrow a menu row for
    // it; target and prefill are set on it directly below.
    ToolbarEntry credit = button("ToolbarButton977", "Notas de Crédito", "", "NC");
    credit.target = QStringLiteral("Tncredito");
    // Y2000 makes the button's form start at the fixed year-2000 date, while the matching menu row
    // uses Month, so the two entries open the same form with different periods.
    credit.prefill = P::Y2000; // the menu item starts at the first of the month
    // The list order is the button order; the credit-note button sits sixth, between Unidades and
    // Fornecedores.
    return {
        button("bt1", "Produtos", "Produtos1Click", "P"),
        button("ToolbarButton971", "Clientes", "Clientes1Click", "C"),
        button("ToolbarButton972", "Famílias", "Famlias1Click", "F"),
        button("ToolbarButton973", "SubFamílias", "SubFamlias1Click", "SF"),
        button("ToolbarButton974", "Unidades", "Unidades1Click", "U"),
        credit,
        button("ToolbarButton975", "Fornecedores", "Fornecedores1Click", "Fo"),
        button("ToolbarButton976", "Iva", "Iva1Click", "%"),
        button("ToolbarButton978", "Empregados", "Empregados1Click", "E"),
        button("ToolbarButton979", "Utilizadores", "Utilizadores1Click", "Ut"),
        button("ToolbarButton9713", "Compras a Fornecedores", "ComprasdeProdutos1Click", "CF"),
        button("ToolbarButton9710", "Sair da Aplicação", "Sair1Click", "\u2715"),
    };
}

} // namespace

// Returns a reference to one shared list, so pointers into it, such as those MenuEntryByHandler
// returns, stay valid until the program ends.
const QList<MenuEntry>& MainMenuEntries()
{
    // Built on the first call only; C++ initialises a function-local static once, even when
    // several threads make that first call together.
    static const QList<MenuEntry> entries = buildMenu();
    return entries;
}

// Same once-only build as the menu table, for the toolbar rows.
const QList<ToolbarEntry>& MainToolbarEntries()
{
    static const QList<ToolbarEntry> entries = buildToolbar();
    return entries;
}

// Builds a new list on each call. The Inventário rows themselves are not flagged hidden; only
// their submenu is named here, and the name must equal the leading segments of their paths
// exactly, '&' included.
QStringList HiddenSubmenus()
{
    return {QStringLiteral("&Listagens|Inventário")};
}

// Linear search through the static table, returning the first row whose handler matches exactly
// (case-sensitive); an empty or unknown handler gives nullptr.
const MenuEntry* MenuEntryByHandler(const QString& handler)
{
    // Iterating by const reference means the address taken below is of the element inside the
    // static list, not of a temporary copy.
    for (const MenuEntry& e : MainMenuEntries())
        if (e.handler == handler)
            return &e;
    return nullptr;
}

// Strips the suffix only when it is present: "ickets1Click" gives "ickets1", while a name without
// "Click" comes back unchanged.
QString MenuObjectName(const QString& handler)
{
    // Five is the length of "Click", so chopped(5) drops exactly the suffix and nothing more.
    return handler.endsWith(QLatin1String("Click")) ? handler.chopped(5) : handler;
}

// The pair is (datainicial, datafinal), and datafinal is `today` for every kind that yields dates.
// The caller supplies `today`, so the result depends only on its arguments.
std::pair<QDate, QDate> PrefillDates(Prefill kind, const QDate& today)
{
    switch (kind) {
    case Prefill::Month:
        // Month: on the 15th of any month this gives the 1st of that month through the 15th; on
        // the 1st both dates are the same day.
        return {QDate(today.year(), today.month(), 1), today};
    case Prefill::Year:
        // Year: the range always starts on 1 January of the year of `today`.
        return {QDate(today.year(), 1, 1), today};
    case Prefill::Today:
        // Today: a one-day range, start equal to end.
        return {today, today};
    case Prefill::Y2000:
    case Prefill::CustomerRange:
    case Prefill::EmployeeRange:
    case Prefill::SupplierRange:
    case Prefill::SupplierListAnd2000:
        // Every range kind, whether for customers, employees or suppliers, shares the fixed
        // year-2000 start; the code parts of those prefills are not worked out here.
        return {QDate(2000, 1, 1), today};
    // These kinds fill no period: SupplierList fills suppliers only and InventoryDate a single
    // date, so none of them has a start and end pair to return.
    case Prefill::None:
    case Prefill::SupplierList:
    case Prefill::InventoryDate:
        break;
    }
    // Both halves are default-constructed QDate values, which are invalid. Callers must check
    // isValid() before using them as a period.
    return {};
}
