// The till engine's product entry: the code label, the product read, its choices and its new line.

#include "till/tillengine.h"

#include "app/constants.h"
#include "app/dbrow.h"
#include "app/devices/display.h"
#include "app/devices/document.h"
#include "app/globals.h"
#include "app/inifile.h"
#include "app/settings.h"
#include "app/text.h"
#include "masterdata/product.h"
#include "till/buttonpages.h"
#include "till/lineformulas.h"
#include "till/sale.h"
#include "till/scaleprotocol.h"

namespace {

// Clears AddingLine however the write ends, so a failed write never stops product entry.
struct AddingLineScope
{
    AddingLineScope() { sale().AddingLine = true; }
    ~AddingLineScope() { sale().AddingLine = false; }
};

// The price factor of a product's promotion today, from its row's promocao, inicioprom, fimprom and percentprom.
Money promotionOfRow(const DbRow& r)
{
    return promotionFactor(r.toInt(QStringLiteral("promocao")), r.toDate(QStringLiteral("inicioprom")),
                           r.toDate(QStringLiteral("fimprom")), r.toMoney(QStringLiteral("percentprom")),
                           run().WorkDate);
}

} // namespace

// ---------------------------------------------------------------- code label

void TillEngine::setCodeText(const QString& text)
{
    m_code = text;
    m_host->showCode(m_code);
}

bool TillEngine::keyPress(QChar c)
{
    const char16_t u = c.unicode();
    if (u == 8) {
        if (!m_code.isEmpty())
            setCodeText(m_code.left(m_code.size() - 1));
        return true;
    }
    if (u == 13) {
        if (!m_code.isEmpty())
            EnterCode();
        return true;
    }
    if (u == 27) {
        m_host->hidePanels();
        return true;
    }
    if (u == u'*') {
        setCodeText(QStringLiteral("*"));
        return true;
    }
    if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')) {
        setCodeText(m_code + c);
        return true;
    }
    return false;
}

void TillEngine::unknownProduct()
{
    m_host->showUnknownProduct();
}

void TillEngine::EnterCode()
{
    guarded([&] {
        const DecodedCode d = decodeEnteredCode(m_code, codeRules());
        // The product row is read once, by whichever key found it, and goes straight to the line.
        auto byCode = [&](int code) {
            return code >= 0 ? readProduct(QStringLiteral("produtos.codigo=?"), code) : std::nullopt;
        };
        auto add = [&](const std::optional<Product>& p) {
            if (!p)
                unknownProduct();
            else if (!sale().AddingLine && cashSessionUsable())
                addChosenProduct(*p, Source::Catalogue);
        };
        switch (d.kind) {
        case DecodedCode::ByCode:
            add(byCode(d.code));
            break;
        case DecodedCode::Weighed:
            AddWeighedProduct(d.code, d.amount);
            break;
        case DecodedCode::Priced:
            AddPricedProduct(d.code, d.amount);
            break;
        case DecodedCode::Unknown:
            unknownProduct();
            break;
        case DecodedCode::NotANumber:
            // The text stays, so the operator sees what was read.
            tell(Notice::error(QStringLiteral("'%1' não é um número válido.").arg(d.badPart)));
            return;
        case DecodedCode::Lookup: {
            // Barcodes and references match whatever their case (served by the indexes on upper(...)).
            auto p = readProduct(QStringLiteral("upper(produtos.codbarras)=upper(?)"), d.text);
            if (!p)
                p = readProduct(QStringLiteral("upper(produtos.referencia)=upper(?)"), d.text);
            if (!p)
                p = byCode(d.code);
            add(p);
            break;
        }
        }
        setCodeText(QString());
    });
}

// ---------------------------------------------------------------- product entry

bool TillEngine::cashSessionUsable()
{
    const int r = CheckCashSession();
    if (r == 2)
        tell(Notice::error(QStringLiteral("Falta abrir a sessão!")));
    else if (r == 1)
        tell(Notice::error(QStringLiteral("Sessão aberta noutro utilizador!")));
    return r == 0;
}

std::optional<int> TillEngine::chooseEmployee()
{
    if (settings().CommissionPerProduct)
        return asking().askEmployee();
    return op().CurrentOperatorId;
}

void TillEngine::productGone(const QString& descricao)
{
    tell(Notice::error(QStringLiteral("O produto %1 já não existe: foi removido entretanto.").arg(descricao)));
    m_host->showProductsAgain();
}

void TillEngine::productGone(int code, const QString& descricao)
{
    // Removed, or renamed, or removed and its code given to a new product: the line would be sold as another. The
    // buttons then show what the code is now, so that the next press sells it as it stands.
    const QVariant now = m_db.scalar(QStringLiteral("SELECT descricao FROM produtos WHERE codigo=?"), {code});
    if (!now.isValid()) {
        productGone(descricao);
        return;
    }
    tell(Notice::error(ProductStore::CodeTakenRefusal(descricao, code, now.toString())));
    m_host->showProductsAgain();
}

// The product columns both reads share: codigo, descricao, precovenda, iva, unidade, balanca, tamcor, edicoes,
// precovariavel.
TillEngine::Product TillEngine::productFromRow(const QSqlRecord& record)
{
    const DbRow row(record);
    Product p;
    p.codigo = row.toInt(QStringLiteral("codigo"));
    p.descricao = row.toString(QStringLiteral("descricao"));
    p.precovenda = engineMoneyOf(row.value(QStringLiteral("precovenda")));
    p.iva = row.toInt(QStringLiteral("iva"));
    p.unidade = row.toInt(QStringLiteral("unidade"));
    p.balanca = row.toBool(QStringLiteral("balanca"));
    p.tamcor = row.toBool(QStringLiteral("tamcor"));
    p.edicoes = row.toBool(QStringLiteral("edicoes"));
    p.precovariavel = row.toInt(QStringLiteral("precovariavel"));
    return p;
}

std::optional<TillEngine::Product> TillEngine::readProduct(int code)
{
    return readProduct(QStringLiteral("produtos.codigo=?"), code);
}

std::optional<TillEngine::Product> TillEngine::readProduct(const QString& where, const QVariant& key)
{
    const QList<QSqlRecord> r = m_db.rows(
        QStringLiteral(
            "SELECT produtos.codigo, produtos.descricao, produtos.precovenda, %1 AS iva, produtos.unidade, "
            "produtos.balanca, produtos.tamcor, produtos.edicoes, produtos.precovariavel, produtos.promocao, "
            "produtos.inicioprom, produtos.fimprom, produtos.percentprom "
            "FROM produtos LEFT JOIN iva ON iva.codigo = produtos.iva WHERE %2 ORDER BY produtos.codigo LIMIT 1")
            .arg(ProductVatRateSql(), where),
        {key});
    if (r.isEmpty())
        return std::nullopt;
    Product p = productFromRow(r[0]);
    p.factor = promotionOfRow(DbRow(r[0]));
    return p;
}

std::optional<TillEngine::Product> TillEngine::readButtonProduct(int code)
{
    // The page was loaded before: its product may have been removed since.
    // The product under its code is the one the button shows only while it bears the description the button
    // shows: removed, its code may have gone to a new product.
    const QList<QSqlRecord> r = m_db.rows(
        QStringLiteral("SELECT t.codigo, t.descricao, t.precovenda, t.iva, t.unidade, t.balanca, t.tamcor, t.edicoes, "
                       "t.precovariavel, p.descricao IS NOT DISTINCT FROM t.descricao AS existe, p.promocao, "
                       "p.inicioprom, p.fimprom, p.percentprom FROM prodtemp t LEFT JOIN produtos p "
                       "ON p.codigo = t.codigo WHERE t.sessao=? AND t.codigo=? LIMIT 1"),
        {run().SessionId, code});
    if (r.isEmpty())
        return std::nullopt;
    const DbRow row(r[0]);
    Product p = productFromRow(r[0]);
    if (!row.toBool(QStringLiteral("existe"))) {
        productGone(p.codigo, p.descricao);
        return std::nullopt;
    }
    p.factor = promotionOfRow(row);
    return p;
}

void TillEngine::ensureStockRow(const Product& p)
{
    // Nothing for a product removed meanwhile (or whose code went to another); a row another till made first is
    // kept.
    m_db.exec(QStringLiteral("INSERT INTO existencias (codigo, stkmin, stkmax, existencia) SELECT codigo, 0, 0, 0 "
                             "FROM produtos WHERE codigo=? AND descricao IS NOT DISTINCT FROM ? FOR KEY SHARE "
                             "ON CONFLICT (codigo) DO NOTHING"),
              {p.codigo, p.descricao});
}

// Asks for the edition and its price into the line's choice; false when the operator gave up.
bool TillEngine::chooseEdition(const Product& p, Source source, LineChoice& c)
{
    if (source == Source::Catalogue)
        ensureStockRow(p);
    const int highest =
        m_db.scalar(QStringLiteral("SELECT COALESCE(MAX(edicao), 0) FROM produtos_edicoes WHERE codigo=?"), {p.codigo})
            .toInt();
    const std::optional<int> edition = asking().askEdition(p.descricao, highest);
    if (!edition)
        return false;
    c.edition = *edition;
    if (source == Source::Button)
        ensureStockRow(p);
    const QList<QSqlRecord> ed =
        m_db.rows(QStringLiteral("SELECT codigo, edicao, preco FROM produtos_edicoes WHERE codigo=? AND edicao=?"),
                  {p.codigo, c.edition});
    Money price;
    if (!ed.isEmpty()) {
        price = productOf({engineMoneyOf(DbRow(ed[0]).value(QStringLiteral("preco"))), p.factor});
    } else {
        const std::optional<Money> typed = asking().askPrice(p.descricao, p.precovenda);
        if (!typed)
            return false;
        price = productOf({*typed, p.factor});
        const QDate day = run().WorkDate;
        // The edition and its stock row come into being together. It keeps the price typed: the promotion is
        // the sale's, and a copy sold later is reduced by the promotion of its own day. The product is held
        // until then, so a removal waits and then sees the edition. A stock row that outlived its edition, or
        // an edition another till made meanwhile, stays as it is.
        Transaction t(m_db);
        if (!m_db.scalar(QStringLiteral("SELECT 1 FROM produtos WHERE codigo=? AND descricao IS NOT DISTINCT FROM ? "
                                        "FOR KEY SHARE"),
                         {p.codigo, p.descricao})
                 .isValid()) {
            t.commit();
            productGone(p.codigo, p.descricao);
            return false;
        }
        m_db.exec(QStringLiteral("INSERT INTO produtos_edicoes (codigo, edicao, preco, precocompra, iniciodevolucao, "
                                 "fimdevolucao, criacao) VALUES (?, ?, ?, NULL, ?, ?, ?) "
                                 "ON CONFLICT (codigo, edicao) DO NOTHING"),
                  {p.codigo, c.edition, engineMoney(*typed), day, day, day});
        m_db.exec(QStringLiteral("INSERT INTO ExistenciasJR (codigo, existencia, edicao) VALUES (?, 0, ?) "
                                 "ON CONFLICT (codigo, edicao) DO NOTHING"),
                  {p.codigo, c.edition});
        t.commit();
    }
    c.prices = {price, price, price};
    return true;
}

void TillEngine::insertLine(const NewLine& l)
{
    // The new row comes back whole and joins the lines already shown: the sale is not read again, so the
    // three hundredth line costs what the first did. It goes in only while its product is there: the product
    // may have been removed while the dialogs were open, and a removal in progress is waited for.
    const QList<QSqlRecord> added = m_db.rows(
        QStringLiteral("INSERT INTO consumo (sessao, codigo, descricao, qtd, valor, iva, preco, preco2, unid1, unid2, "
                       "qtd2, tamcor, tamanho, cor, pr1, pr2, pr3, empid, desconto, dcomercial, edicoes, edicao) "
                       "SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? "
                       "FROM produtos WHERE codigo=? AND descricao IS NOT DISTINCT FROM ? FOR KEY SHARE RETURNING *"),
        {run().SessionId, l.codigo,     l.descricao, l.qtd,    l.valor,  l.iva,      l.preco, l.preco2,
         l.unid1,         l.tamcor,     l.tamanho,   l.cor,    l.pr1,    l.pr2,      l.pr3,   l.empid,
         l.desconto,      l.dcomercial, l.edicoes,   l.edicao, l.codigo, l.descricao});
    if (added.isEmpty()) {
        productGone(l.codigo.toInt(), l.descricao.toString());
        RecalcTotals();
        return;
    }
    showAdded(added);
}

void TillEngine::showAdded(const QList<QSqlRecord>& added)
{
    m_lines += added;
    m_currentRow = int(m_lines.size()) - 1;
    m_host->showLines();
    addToTotals(added);
}

// The choices a product asks for before its line goes in; nothing when it cannot go in or the operator gave up.
std::optional<TillEngine::LineChoice> TillEngine::chooseLineDetails(const Product& p, Source source)
{
    // A tare reads below zero: no weight either.
    if (p.balanca && sale().ScaleWeight <= 0) {
        tell(Notice::error(QStringLiteral("Coloque o produto na balança!")));
        return std::nullopt;
    }
    LineChoice c;
    if (p.tamcor) {
        const std::optional<ColourSizeChoice> chosen = asking().askColourSize(p.codigo);
        if (!chosen)
            return std::nullopt;
        c.colourSize = true;
        c.colour = chosen->colour;
        c.size = chosen->size;
        // A size on promotion is reduced as the product's own price is.
        for (size_t i = 0; i < c.prices.size(); ++i)
            c.prices[i] = productOf({chosen->prices[i], p.factor});
    } else {
        c.editionLine = p.edicoes;
        c.variablePrice = p.edicoes ? 0 : p.precovariavel;
    }
    const std::optional<int> employee = chooseEmployee();
    if (!employee)
        return std::nullopt;
    c.employee = *employee;
    if (c.editionLine && !chooseEdition(p, source, c))
        return std::nullopt;
    if (c.variablePrice != 0) {
        const std::optional<Money> typed = asking().askPrice(p.descricao, Money());
        if (!typed)
            return std::nullopt;
        const Money price = c.variablePrice == 1 ? *typed : -*typed;
        c.prices = {price, price, price};
    }
    return c;
}

// The common path of a product from the catalogue (code, barcode, reference) or from a product button.
void TillEngine::addChosenProduct(const Product& p, Source source)
{
    const std::optional<LineChoice> chosen = chooseLineDetails(p, source);
    if (!chosen) {
        RecalcTotals();
        return;
    }
    const LineChoice& c = *chosen;
    const TillSale& s = sale();

    AddingLineScope adding;
    const bool button = source == Source::Button;
    const bool chosenPrice = c.colourSize || c.editionLine || c.variablePrice != 0;
    const Money qtd = p.balanca ? Money::fromDouble(s.ScaleWeight) : Money::fromUnits(1);
    const Money commercial = button ? s.CommercialDiscount : Money();
    NewLine l;
    l.codigo = p.codigo;
    l.descricao = p.descricao;
    l.qtd = engineMoney(qtd);
    Money shown;
    if (chosenPrice) {
        Money valor = c.prices[0];
        if (button && c.variablePrice == 0)
            valor = lineValue(Money::fromUnits(1), c.prices[0], Money(), commercial);
        l.valor = engineMoney(valor);
        l.preco = engineMoney(c.prices[0]);
        l.preco2 = engineMoney(c.prices[0]);
        shown = button ? Money::mul(qtd, c.prices[0]) : c.prices[0];
    } else {
        const Money gross = productOf({qtd, p.precovenda, p.factor});
        Money valor = gross;
        if (button) {
            // qtd x precovenda x (100 - commercial)/100 x F, rounded once.
            const __int128 hundred = Money::fromUnits(100).raw();
            const __int128 num =
                __int128(qtd.raw()) * p.precovenda.raw() * (hundred - commercial.raw()) * p.factor.raw();
            valor = Money::fromRaw(roundHalfEven(num, __int128(Money::Scale) * hundred * Money::Scale));
        }
        l.valor = engineMoney(valor);
        l.preco = engineMoney(productOf({p.precovenda, p.factor}));
        l.preco2 = engineMoney(gross);
        shown = button ? gross : valor;
    }
    if (button)
        l.dcomercial = engineMoney(commercial);
    l.desconto = engineMoney(Money());
    l.iva = p.iva;
    l.unid1 = p.unidade;
    if (c.colourSize) {
        l.cor = c.colour;
        l.tamanho = c.size;
        l.tamcor = bit(true);
        l.edicoes = bit(false);
        l.edicao = 0;
    } else if (c.editionLine) {
        l.tamcor = bit(false);
        l.edicoes = bit(true);
        l.edicao = c.edition;
    } else if (!(button && c.variablePrice != 0)) {
        l.tamcor = bit(false);
        l.edicoes = bit(false);
    }
    if (c.colourSize || c.editionLine || (button && c.variablePrice != 0)) {
        l.pr1 = engineMoney(c.prices[0]);
        l.pr2 = engineMoney(c.prices[1]);
        l.pr3 = engineMoney(c.prices[2]);
    }
    l.empid = c.employee;
    display(1, p.descricao);
    display(2, QStringLiteral("Preço: ") + DisplayAmount(shown));
    insertLine(l);
}

void TillEngine::AddProductByCode(int code)
{
    addProduct(code, Source::Catalogue);
}

void TillEngine::AddButtonProduct(int code)
{
    addProduct(code, Source::Button);
}

void TillEngine::addProduct(int code, Source source)
{
    if (sale().AddingLine)
        return;
    guarded([&] {
        if (!cashSessionUsable())
            return;
        const auto p = source == Source::Button ? readButtonProduct(code) : readProduct(code);
        if (!p) {
            // A button's product that has gone was said by the read.
            if (source == Source::Catalogue)
                unknownProduct();
            RecalcTotals();
            return;
        }
        addChosenProduct(*p, source);
    });
}

std::optional<TillEngine::Product> TillEngine::productForLabel(int code, int& employee)
{
    // Weight and price labels: the session, the seller, then the product named on the label.
    if (!cashSessionUsable())
        return std::nullopt;
    const std::optional<int> seller = chooseEmployee();
    if (!seller) {
        RecalcTotals();
        return std::nullopt;
    }
    employee = *seller;
    auto p = readProduct(code);
    if (!p) {
        unknownProduct();
        setCodeText(QString());
        RecalcTotals();
    }
    return p;
}

void TillEngine::AddWeighedProduct(int code, Money weight)
{
    addLabelLine(code, weight, Money());
}

void TillEngine::AddPricedProduct(int code, Money price)
{
    addLabelLine(code, std::nullopt, price);
}

// A weight label sells the weight at the product's price; a price label one unit at the label's price.
void TillEngine::addLabelLine(int code, std::optional<Money> weight, Money price)
{
    if (sale().AddingLine)
        return;
    guarded([&] {
        int employee = 0;
        const auto p = productForLabel(code, employee);
        if (!p)
            return;
        AddingLineScope adding;
        const Money qtd = weight ? *weight : Money::fromUnits(1);
        const Money preco = weight ? productOf({p->precovenda, p->factor}) : price;
        const Money valor = weight ? productOf({*weight, p->precovenda, p->factor}) : price;
        NewLine l;
        l.codigo = p->codigo;
        l.descricao = p->descricao;
        l.qtd = engineMoney(qtd);
        l.valor = engineMoney(valor);
        l.preco = engineMoney(preco);
        l.preco2 = engineMoney(valor);
        l.desconto = engineMoney(Money());
        l.iva = p->iva;
        l.unid1 = p->unidade;
        l.tamcor = bit(false);
        l.empid = employee;
        display(1, p->descricao);
        display(2, QStringLiteral("Preço: ") + DisplayAmount(valor));
        insertLine(l);
    });
}
