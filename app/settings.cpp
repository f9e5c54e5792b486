/*
 * Keeps the program's settings in one function-local static Settings and fills it from the
 * workstation's ini file and from the tables every workstation shares. A local Reader reads the
 * keys of one section. It turns each text into an int, Money, flag or slash-separated path, and
 * falls back to a fixed value when the text does not convert. `within` and qBound then pull values
 * that the devices and tables cannot take back into range. LoadWaitTime is read on its own before
 * connecting, LoadSharedTexts needs the database, and LoadWorkstationSettings reads the remaining
 * keys and finishes by turning PrintEnabled on.
 */
#include "app/settings.h"

#include "app/constants.h"
#include "app/db.h"
#include "app/dbrow.h"
#include "app/globals.h"
#include "app/inifile.h"

// Built on the first call and shared by every caller afterwards, so each loader overwrites fields
// in place and a field that is not reloaded keeps what it held.
Settings& settings()
{
    static Settings s;
    return s;
}

int CurrencyDecimals()
{
    return 2;
}

QString SettingsFilePath(const QString& folder)
{
    return FindFileIgnoringCase(QStringLiteral("Tavix.ini"), folder);
}

namespace {

// One key read the way start-up reads it: the default text when the key is missing, the value cut to the
// key's width, and a fixed fallback when a number does not convert.
class Reader
{
public:
    Reader(const IniFile& ini, const QString& section) : m_ini(ini), m_section(section) {}

    QString text(const QString& key, const QString& def, int chars) const
    {
        // readString receives one more than the key's width, the width the value is cut to.
        return m_ini.readString(m_section, key, def, chars + 1);
    }
    int integer(const QString& key, const QString& def, int chars, int fallback) const
    {
        // The default text also goes through toInt, so a missing key gives the default's number
        // and only text that does not convert gives `fallback`: with width 1, "-1" comes back as
        // "-", which fails and yields the fallback.
        bool ok = false;
        const int v = text(key, def, chars).toInt(&ok);
        return ok ? v : fallback;
    }
    Money amount(const QString& key, const QString& def, int chars, Money fallback = Money()) const
    {
        // Money::parse answers nothing for text it cannot read, and the amount is then `fallback`,
        // an empty Money unless one is given.
        return Money::parse(text(key, def, chars)).value_or(fallback);
    }
    bool flag(const QString& key, const QString& def, int chars) const
    {
        // Only the exact text "1" is true; "01", "true" or an empty value read as false.
        return text(key, def, chars) == QLatin1String("1");
    }
    // File names written on Windows use backslashes.
    QString path(const QString& key, const QString& def, int chars) const
    {
        // The default ".\imagens\w7.bmp" thus becomes "./imagens/w7.bmp", the same as the struct's
        // default.
        return text(key, def, chars).replace(u'\\', u'/');
    }

private:
    const IniFile& m_ini;
    QString m_section;
};

// Bounds are inclusive, and an out-of-range value takes `otherwise` instead of the nearer bound:
// within(3, 0, 2, 0) is 0, within(2, 0, 2, 0) is 2.
int within(int v, int low, int high, int otherwise)
{
    return (v < low || v > high) ? otherwise : v;
}

} // namespace

int LoadWaitTime(const IniFile& ini)
{
    // Clamped rather than replaced: -5 gives 0, and a value beyond MaxStatementTimeoutSeconds
    // gives that maximum.
    const Reader r(ini, SettingsKeys::Options);
    // The server keeps the statement time-out in milliseconds in an int: a longer one refuses the session.
    settings().WaitTime =
        qBound(0, r.integer(QStringLiteral("Tempo de espera"), QStringLiteral("0"), 9, 0), MaxStatementTimeoutSeconds);
    return settings().WaitTime;
}

std::optional<Notice> LoadSharedTexts(const Db& db)
{
    Settings& s = settings();
    std::optional<Notice> missing;
    // LIMIT 1 without ORDER BY takes whichever row comes first, which is enough while every row
    // holds the same values.
    const QList<QSqlRecord> q =
        db.rows(QStringLiteral("SELECT cabecalho, rodape, rodanc, margem FROM configuracao LIMIT 1"));
    if (!q.isEmpty()) {
        const DbRow r(q.first());
        s.DocHeader = r.toString(QStringLiteral("cabecalho"));
        s.DocFooter = r.toString(QStringLiteral("rodape"));
        s.CreditNoteFooter = r.toString(QStringLiteral("rodanc"));
        s.DiscountMargin = r.toMoney(QStringLiteral("margem"));
    } else {
        // The texts are cleared because the Settings object outlives the call, so a reload over an
        // emptied table would otherwise keep the old texts.
        missing = Notice::error(QStringLiteral("Aplicação não inicializada!"));
        s.DocHeader.clear();
        s.DocFooter.clear();
        s.CreditNoteFooter.clear();
        s.DiscountMargin = Money();
    }
    // A missing empresa row only empties the company fields; the returned notice depends on
    // configuracao alone.
    const QList<QSqlRecord> e = db.rows(QStringLiteral("SELECT designacao, contribuinte FROM empresa LIMIT 1"));
    if (!e.isEmpty()) {
        const DbRow r(e.first());
        s.CompanyName = r.toString(QStringLiteral("designacao"));
        s.CompanyTaxNo = r.toString(QStringLiteral("contribuinte"));
    } else {
        s.CompanyName.clear();
        s.CompanyTaxNo.clear();
    }
    return missing;
}

void LoadWorkstationSettings(const IniFile& ini)
{
    // Each key has a default text for when it is missing and a fallback for when it does not
    // convert, and these can differ: a missing "Espacos corte papel" gives 5, "x" gives 0 and "20"
    // is clamped to 15.
    Settings& s = settings();
    const Reader o(ini, SettingsKeys::Options);
    const QString zero = QStringLiteral("0");
    const QString one = QStringLiteral("1");
    const QString none = QStringLiteral("--");

    s.BackupFolder = o.path(QStringLiteral("Seguranca"), QString(), 511);
    s.BackgroundPicture = o.path(QStringLiteral("Pano de Fundo"), QStringLiteral(".\\imagens\\w7.bmp"), 254);
    s.StationNumber = o.integer(QStringLiteral("Numero do posto"), zero, 10, 0);
    s.CreditNoteMode = o.integer(QStringLiteral("Utilizar notas de credito"), zero, 10, 0);
    s.MaxTicketValue = o.amount(QStringLiteral("Valor maximo dos Tickets"), zero, 10);
    s.CreditNoteVat = o.integer(QStringLiteral("Iva das notas de credito"), QStringLiteral("21"), 10, 21);
    s.CreditNoteDiscount = o.amount(QStringLiteral("Desconto das notas de credito"), zero, 10);
    s.DiscountOnDifference = o.flag(QStringLiteral("Emitir desconto na diferenca"), zero, 10);
    // Ports and printer type index device lists: values the dialog cannot give switch the device off.
    s.DisplayPort = qMax(0, o.integer(QStringLiteral("Porta do Visor"), zero, 2, 0));
    // Width 1 and the range check together mean that "3" and "x" both leave the printer off (0).
    s.PosPrinterType = within(o.integer(QStringLiteral("Tipo de Impressora POS"), zero, 1, 0), 0, 2, 0);
    s.PosPrinterName = o.text(QStringLiteral("Impressora POS utilizada"), QString(), 511);
    // The default is "1", so a file without the key keeps the drawer, and on the next line the
    // paper cut, switched on.
    s.DrawerEnabled = o.flag(QStringLiteral("Activar gaveta"), one, 1);
    s.PaperCutEnabled = o.flag(QStringLiteral("Corte de papel"), one, 1);
    s.ScalePort = qMax(0, o.integer(QStringLiteral("Utilizar Balanca"), zero, 2, 0));
    s.CheckChange = o.integer(QStringLiteral("Verificar Troco"), zero, 1, 0);
    s.AskLogin = o.integer(QStringLiteral("Pedir Login"), zero, 1, 0);
    // 1 to 9 index LoginTimerTable; anything else leaves the re-login timer off.
    s.LoginTimer =
        within(o.integer(QStringLiteral("Temporizador"), zero, 1, 0), 0, int(Constants::LoginTimerTable.size()), 0);
    s.PrintSeller = o.integer(QStringLiteral("Vendedor"), zero, 1, 0);
    // Room for a sign, so a negative value is kept as it is rather than cut to "-".
    s.DefaultDocument = o.integer(QStringLiteral("Documento por defeito"), zero, 2, 0);
    // Values above 1 become 1, a cash sale, instead of the fallback: "7" gives 1, while "-1" stays
    // -1.
    if (s.DefaultDocument > 1)
        s.DefaultDocument = 1;
    s.LabelType = o.integer(QStringLiteral("Tipo de etiquetas"), zero, 1, 0);
    s.LabelTopMargin = o.amount(QStringLiteral("Margem superior"), zero, 9);
    s.LabelLeftMargin = o.amount(QStringLiteral("Margem esquerda"), zero, 9);
    s.LabelHeight = o.amount(QStringLiteral("Altura"), zero, 9);
    s.InvoicingLink = o.flag(QStringLiteral("Ligacao Facturacao"), zero, 1);
    s.InvoicingVatIncluded = o.flag(QStringLiteral("IVA facturacao incluido"), zero, 1);
    s.StockEnabled = o.flag(QStringLiteral("ActivarStock"), zero, 1);
    s.TransportGuides = o.flag(QStringLiteral("Guias de Transporte"), zero, 1);
    s.LoadingPlace = o.text(QStringLiteral("Local de Carga"), QString(), 20);
    s.DocTitle = o.text(QStringLiteral("Titulo"), QString(), 41);
    s.TillSubfamilies = o.flag(QStringLiteral("FrontOffice com Sub-Familias"), zero, 3);
    s.CommissionPerProduct = o.flag(QStringLiteral("Comissao por produto"), zero, 3);
    s.QtyPricePanel = o.flag(QStringLiteral("Utilizar painel qtd/preco"), zero, 3);
    s.VideosEnabled = o.flag(QStringLiteral("Videos"), zero, 3);
    // Both run() flags are cleared on every load, next to the videos option.
    run().SpotShowing = false;
    run().SpotCreated = false;
    s.AutoWaitWindow = o.flag(QStringLiteral("Espera em auto"), zero, 1);
    s.WaitWindowMessage = o.text(QStringLiteral("Mensagem"), QStringLiteral("Por favor aguarde a sua vez..."), 254);
    s.WaitCoordinate = o.integer(QStringLiteral("Coordenada"), QStringLiteral("1024"), 9, 1024);
    // Prefix texts default to "--", the value that stands for no prefix.
    s.WeightPrefix = o.text(QStringLiteral("Codigo de peso"), none, 9);
    s.WeightPrefix2 = o.text(QStringLiteral("Codigo de peso 2"), none, 9);
    s.WeightDigits = o.integer(QStringLiteral("Digitos de peso"), QStringLiteral("5"), 9, 5);
    s.WeightDecimals = o.integer(QStringLiteral("Decimais de peso"), QStringLiteral("3"), 9, 3);
    s.PricePrefix = o.text(QStringLiteral("Codigo de preco"), none, 9);
    s.PricePrefix2 = o.text(QStringLiteral("Codigo de preco 2"), none, 9);
    s.PriceDigits = o.integer(QStringLiteral("Digitos de preco"), QStringLiteral("5"), 9, 5);
    s.PriceCodeDecimals = o.integer(QStringLiteral("Decimais de preco"), QStringLiteral("2"), 9, 2);
    s.FormatTK = o.integer(QStringLiteral("Formato TK"), zero, 9, 0);
    s.FormatVD = o.integer(QStringLiteral("Formato VD"), zero, 9, 0);
    s.FormatFA = o.integer(QStringLiteral("Formato FA"), zero, 9, 0);
    s.FormatNC = o.integer(QStringLiteral("Formato NC"), zero, 9, 0);
    s.FormatFS = o.integer(QStringLiteral("Formato FS"), zero, 9, 0);
    s.BarcodeOnTicket = o.flag(QStringLiteral("Codigo de barras no talao"), zero, 9);
    s.NetPricesOnTicket = o.flag(QStringLiteral("Precos liquidos no talao de venda"), zero, 9);

    // The grid columns come from section CAMPOS; the copies below go back to OPCOES through `o`.
    const Reader c(ini, SettingsKeys::Fields);
    s.ShowColCodigo = c.flag(QStringLiteral("CODIGO"), zero, 1);
    s.ShowColQuantidade = c.flag(QStringLiteral("QUANTIDADE"), one, 1);
    s.ShowColDescricao = c.flag(QStringLiteral("DESCRICAO"), one, 1);
    s.ShowColDesconto = c.flag(QStringLiteral("DESCONTO"), zero, 1);
    s.ShowColIva = c.flag(QStringLiteral("IVA"), zero, 1);
    s.ShowColPreco = c.flag(QStringLiteral("PRECO"), zero, 1);
    s.ShowColValor = c.flag(QStringLiteral("VALOR"), one, 1);

    // Copies index CopyNames (nine entries).
    const int maxCopies = int(Constants::CopyNames.size());
    // Clamped at both ends: "0" gives 1 and "12" gives maxCopies, while text that does not convert
    // gives 1.
    s.CopiesTK = qBound(1, o.integer(QStringLiteral("Copias TK"), one, 4, 1), maxCopies);
    s.CopiesVD = qBound(1, o.integer(QStringLiteral("Copias VD"), one, 4, 1), maxCopies);
    s.CopiesFA = qBound(1, o.integer(QStringLiteral("Copias FA"), one, 4, 1), maxCopies);
    s.CopiesNC = qBound(1, o.integer(QStringLiteral("Copias NC"), one, 4, 1), maxCopies);
    // The upper bound is the last index, so the lookup on the following line stays inside
    // SeriesLetters; anything out of range selects entry 0.
    s.SeriesIndex = within(o.integer(QStringLiteral("Serie de numeracao"), zero, 2, 0), 0,
                           int(Constants::SeriesLetters.size()) - 1, 0);
    s.SeriesLetter = Constants::SeriesLetters[s.SeriesIndex];
    // The configuration dialog offers 0 to 15 line feeds.
    s.CutLineFeeds =
        qBound(0, o.integer(QStringLiteral("Espacos corte papel"), QStringLiteral("5"), 127, 0), MaxCutLineFeeds);
    s.ClosingFamily = o.integer(QStringLiteral("Familia no fecho de caixa"), zero, 127, 0);
    s.UseCashSessions = o.flag(QStringLiteral("Utilizar sessoes"), zero, 127);
    s.ValidateCashSession = o.flag(QStringLiteral("Validar Sessao"), zero, 254);
    s.QuantityDecimals = o.integer(QStringLiteral("Casas decimais na quantidade"), zero, 9, 0);
    // The default text is built from CurrencyDecimals, so a missing key and a non-numeric one both
    // give 2.
    s.PriceDecimals = o.integer(QStringLiteral("Casas decimais no preco"), QString::number(CurrencyDecimals()), 9,
                                CurrencyDecimals());
    s.ShowDocNotes = o.integer(QStringLiteral("Mostrar observacoes no documento"), zero, 9, 0);

    // Set last and unconditionally, so every load starts with printing on, whatever the till
    // toggled before.
    s.PrintEnabled = true;
}

QString SettingAmountText(Money amount)
{
    // Four decimals, then trailing zeros and a bare comma are dropped: "2,5000" gives "2,5",
    // "10,0000" gives "10" and "0,0000" gives "0"; a result of "-0" is written as "0".
    QString t = amount.toPlain(4);
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u','))
        t.chop(1);
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}
