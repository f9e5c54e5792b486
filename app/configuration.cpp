/*
 * Loads what the configuration dialog edits, checks and converts what it holds on confirm, and
 * saves it. Values come from two places: the workstation's settings globals and the first row of
 * the configuracao table. The dialog's drop-down lists, number edits and column check boxes are
 * tables of member pointers into Configuration, so one generic routine reads or sets any field.
 * Saving compares what the controls showed with what they now hold. It writes only the changed
 * table columns and settings keys, then updates the globals to match.
 */
#include "app/configuration.h"

#include "app/constants.h"
#include "app/db.h"
#include "app/dbrow.h"
#include "app/globals.h"
#include "app/inifile.h"
#include "app/sharedrow.h"
#include "app/wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using C = Configuration;

// Position 0 is "Não" and position 1 is "Sim", which is the order the bool branches of positionOf
// and SetChoice expect.
QStringList noYes()
{
    return {QStringLiteral("Não"), QStringLiteral("Sim")};
}

// The off text takes position 0, so with offset 0 a stored value of 3 shows as "COM3" and 0 shows
// as off.
QStringList ports(const QString& off)
{
    QStringList l{off};
    for (int i = 1; i <= 12; ++i)
        l << QStringLiteral("COM%1").arg(i);
    return l;
}

// Both ends are included, so numbers(1, 9) gives nine items; a `from` above `to` gives an empty
// list.
QStringList numbers(int from, int to)
{
    QStringList l;
    for (int i = from; i <= to; ++i)
        l << QString::number(i);
    return l;
}

// "--" takes position 0 and 20 to 29 take positions 1 to 10.
QStringList prefixes()
{
    return QStringList{QStringLiteral("--")} + numbers(20, 29);
}

QStringList formats()
{
    return {QStringLiteral("Talão"), QStringLiteral("A4")};
}

// What the dialog writes of a text into the file: a line break would start keys of its own.
QString firstLine(const QString& text)
{
    // Compiled once, this matches CR, LF, vertical tab, form feed, the Unicode line and paragraph
    // separators, and NEL.
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n\v\f\u2028\u2029\u0085]"));
    const qsizetype at = text.indexOf(lineBreak);
    // Everything before the first break: "ab\ncd" gives "ab", and a text with no break comes back
    // whole.
    return at < 0 ? text : text.left(at);
}

// Memos are kept with the line breaks documents have always been stored with.
QString memoForStorage(const QString& text)
{
    // The text is cut before normalizing, then CRLF and lone CR both become LF, and every LF then
    // becomes CRLF. For example, "a\rb\nc" becomes "a\r\nb\r\nc". The second cut is needed because
    // turning LF into CRLF can push the length past the limit again.
    QString t = text.left(ConfigLimits::Memo);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return t.left(ConfigLimits::Memo);
}

std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are ignored: " 12 " gives 12. An empty text, a non-number or a negative
    // such as "-1" gives nothing.
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < 0)
        return std::nullopt;
    return v;
}

std::optional<Money> amount(const QString& text)
{
    // A text that does not parse, or an amount below the default-constructed Money, gives nothing.
    const auto v = Money::parse(text.trimmed());
    if (!v || *v < Money())
        return std::nullopt;
    return v;
}

// The row of configuracao into the fields the dialog edits; their design values when the table has no row.
bool readSharedTexts(const Db& db, Configuration& c)
{
    // The fields are cleared first, so with no row the caller gets empty texts and zeros rather
    // than whatever c held before, such as values copied from the globals.
    c.DocHeader.clear();
    c.DocFooter.clear();
    c.CreditNoteFooter.clear();
    c.DiscountMargin = Money();
    c.LabelText = 0;
    c.LabelTitle.clear();
    // Only the table's first row is ever read.
    const QList<QSqlRecord> q =
        db.rows(QStringLiteral("SELECT cabecalho, rodape, rodanc, textoeti, texto, margem FROM configuracao LIMIT 1"));
    if (q.isEmpty())
        return false;
    const DbRow r(q.first());
    c.DocHeader = r.toString(QStringLiteral("cabecalho"));
    c.DocFooter = r.toString(QStringLiteral("rodape"));
    c.CreditNoteFooter = r.toString(QStringLiteral("rodanc"));
    c.LabelText = r.toInt(QStringLiteral("textoeti"));
    c.LabelTitle = r.toString(QStringLiteral("texto"));
    c.DiscountMargin = r.toMoney(QStringLiteral("margem"));
    return true;
}

// The columns of configuracao as the dialog stores them, so that a text read back compares equal to the one written.
QVariantList sharedValues(const Configuration& c)
{
    // The order must match the columns listed in sharedTexts. Memos and the title get the same
    // limits and line breaks that ConfigurationValues applies, so equal texts compare equal.
    return {memoForStorage(c.DocHeader),
            memoForStorage(c.DocFooter),
            memoForStorage(c.CreditNoteFooter),
            c.LabelText,
            c.LabelTitle.left(ConfigLimits::LabelTitle),
            c.DiscountMargin.toSql()};
}

const SharedRow& sharedTexts()
{
    // Built once on first use. The column names, their captions and the values from sharedValues
    // must stay in the same order, one entry per column.
    static const SharedRow row{QStringLiteral("configuracao"),
                               {QStringLiteral("cabecalho"), QStringLiteral("rodape"), QStringLiteral("rodanc"),
                                QStringLiteral("textoeti"), QStringLiteral("texto"), QStringLiteral("margem")},
                               {QStringLiteral("Cabeçalho dos Talões"), QStringLiteral("Rodapé dos Talões"),
                                QStringLiteral("Rodapé das Notas de Crédito"), QStringLiteral("Texto"),
                                QStringLiteral("Título"), QStringLiteral("Margem de desconto (%)")},
                               [](const Db& db) -> std::optional<QVariantList> {
                                   // The row is read back fresh and put through sharedValues, so
                                   // it compares with the loaded, shown and confirmed values on
                                   // equal terms. It gives nothing when the table has no row.
                                   Configuration c;
                                   if (!readSharedTexts(db, c))
                                       return std::nullopt;
                                   return sharedValues(c);
                               }};
    return row;
}

} // namespace

Configuration LoadConfiguration(const Db& db)
{
    Configuration c;
    // Only the Settings part is copied from the globals; LabelText and LabelTitle keep their
    // defaults until readSharedTexts.
    static_cast<Settings&>(c) = settings();
    // The result is ignored because a missing row already leaves the cleared design values.
    readSharedTexts(db, c);
    return c;
}

QList<QPair<int, QString>> ClosingFamilies(const Db& db)
{
    QList<QPair<int, QString>> out;
    for (const QSqlRecord& rec :
         db.rows(QStringLiteral("SELECT codigo, descricao FROM familias ORDER BY descricao, codigo"))) {
        const DbRow r(rec);
        out.append({r.toInt(QStringLiteral("codigo")), r.toString(QStringLiteral("descricao"))});
    }
    return out;
}

const QList<ConfigChoice>& ConfigurationChoices()
{
    // Built once by a lambda that is called on the spot; callers hold a reference to this static
    // list. "copies" holds 1 to 9 and "digits" holds 1 to 7, both used with offset 1. "series" has
    // 27 items, "Não utilizar" and then A to Z.
    static const QList<ConfigChoice> choices = [] {
        const QStringList copies = numbers(1, 9);
        const QStringList digits = numbers(1, 7);
        QStringList series{QStringLiteral("Não utilizar")};
        for (char l = 'A'; l <= 'Z'; ++l)
            series << QString(QChar(l));
        // An entry with a fourth value of 1 stores position + 1: choosing "3" at position 2 of
        // fnumcopiasTK sets CopiesTK to 3. Without the offset, the position is the value itself,
        // as with fcasasdecimais, where position 0 is "0", or fespacoscorte, where "Nenhum" is 0.
        return QList<ConfigChoice>{
            // Ponto de Venda
            {QStringLiteral("fLCDPort"), ports(QStringLiteral("Desactivado")), &C::DisplayPort},
            {QStringLiteral("fPrinterType"),
             {QStringLiteral("Desactivada"), QStringLiteral("Modo Texto"), QStringLiteral("Modo Gráfico")},
             &C::PosPrinterType},
            {QStringLiteral("fespacoscorte"), QStringList{QStringLiteral("Nenhum")} + numbers(1, 15), &C::CutLineFeeds},
            {QStringLiteral("fbalanca"), ports(QStringLiteral("Desactivado")), &C::ScalePort},
            {QStringLiteral("fCheckTroco"), noYes(), &C::CheckChange},
            {QStringLiteral("fCheckLogin"), noYes(), &C::AskLogin},
            {QStringLiteral("fLoginTimer"),
             {QStringLiteral("Desactivado"), QStringLiteral("15 Segundos"), QStringLiteral("30 Segundos"),
              QStringLiteral("45 Segundos"), QStringLiteral("1 Minuto"), QStringLiteral("2 Minutos"),
              QStringLiteral("3 Minutos"), QStringLiteral("5 Minutos"), QStringLiteral("10 Minutos"),
              QStringLiteral("15 Minutos")},
             &C::LoginTimer},
            {QStringLiteral("fVendedor"), noYes(), &C::PrintSeller},
            {QStringLiteral("fTKMode"),
             {QStringLiteral("Ticket COM emissão"), QStringLiteral("Venda a Dinheiro")},
             &C::DefaultDocument},
            {QStringLiteral("fShowLiquido"),
             {QStringLiteral("Bruto"), QStringLiteral("Líquido")},
             &C::NetPricesOnTicket},
            {QStringLiteral("fShowBarCode"), noYes(), &C::BarcodeOnTicket},
            {QStringLiteral("fserienum"), series, &C::SeriesIndex},
            // Etiquetas e Código de Barras
            {QStringLiteral("ftipoetiq"),
             {QStringLiteral("Individuais"), QStringLiteral("Grandes (48,5 x 25,4) A4"),
              QStringLiteral("Pequenas (35,6 x 16,9) A4"), QStringLiteral("Rolo 25 x 55 mm"),
              QStringLiteral("Extra (60,0 x 30,0) A4")},
             &C::LabelType},
            {QStringLiteral("textoeti"),
             {QStringLiteral("Descrição do Produto"), QStringLiteral("Referência do Produto")},
             &C::LabelText},
            {QStringLiteral("fcodpeso"), prefixes(), &C::WeightPrefix},
            {QStringLiteral("fcodpeso2"), prefixes(), &C::WeightPrefix2},
            {QStringLiteral("fdigitospeso"), digits, &C::WeightDigits, 1},
            {QStringLiteral("fdecimaispeso"), digits, &C::WeightDecimals, 1},
            {QStringLiteral("fcodpreco"), prefixes(), &C::PricePrefix},
            {QStringLiteral("fcodpreco2"), prefixes(), &C::PricePrefix2},
            {QStringLiteral("fdigitospreco"), digits, &C::PriceDigits, 1},
            {QStringLiteral("fdecimaispreco"), digits, &C::PriceCodeDecimals, 1},
            // Frontoffice
            {QStringLiteral("fusesessoes"), noYes(), &C::UseCashSessions},
            {QStringLiteral("fvalidarsessao"), noYes(), &C::ValidateCashSession},
            {QStringLiteral("fusenotacredito"),
             {QStringLiteral("Não"), QStringLiteral("Sim - desconto fixo"), QStringLiteral("Sim - desconto variável")},
             &C::CreditNoteMode},
            {QStringLiteral("fdescontodiferenca"), noYes(), &C::DiscountOnDifference},
            {QStringLiteral("fcasasdecimais"), numbers(0, 4), &C::PriceDecimals},
            {QStringLiteral("fcasasdecimaisqtd"), numbers(0, 4), &C::QuantityDecimals},
            {QStringLiteral("fuseqtdpreco"), noYes(), &C::QtyPricePanel},
            {QStringLiteral("fMostrarObs"),
             {QStringLiteral("Não"), QStringLiteral("Sim, no Início do Documento"),
              QStringLiteral("Sim, no Fim do Documento")},
             &C::ShowDocNotes},
            // Opções
            {QStringLiteral("fligfact"), noYes(), &C::InvoicingLink},
            {QStringLiteral("fivafact"), noYes(), &C::InvoicingVatIncluded},
            {QStringLiteral("factivastock"), noYes(), &C::StockEnabled},
            {QStringLiteral("fUseGT"), noYes(), &C::TransportGuides},
            {QStringLiteral("fusesubfam"), noYes(), &C::TillSubfamilies},
            {QStringLiteral("fautoespera"), noYes(), &C::AutoWaitWindow},
            {QStringLiteral("fvideos"), noYes(), &C::VideosEnabled},
            {QStringLiteral("fusevendid"),
             {QStringLiteral("Por documento"), QStringLiteral("Por produto")},
             &C::CommissionPerProduct},
            {QStringLiteral("fformtk"), formats(), &C::FormatTK},
            {QStringLiteral("fnumcopiasTK"), copies, &C::CopiesTK, 1},
            {QStringLiteral("fformVD"), formats(), &C::FormatVD},
            {QStringLiteral("fnumcopiasVD"), copies, &C::CopiesVD, 1},
            {QStringLiteral("fformFA"), formats(), &C::FormatFA},
            {QStringLiteral("fnumcopiasFA"), copies, &C::CopiesFA, 1},
            {QStringLiteral("fformNC"), formats(), &C::FormatNC},
            {QStringLiteral("fnumcopiasNC"), copies, &C::CopiesNC, 1},
            {QStringLiteral("fformFS"), formats(), &C::FormatFS},
        };
    }();
    // References to these entries stay valid for the life of the program.
    return choices;
}

namespace {
// Raw position of the field's value in the list. A text gives -1 when it is not one of the items,
// a flag gives 0 or 1, and a number gives value minus offset: CopiesTK 3 with offset 1 gives 2.
// The result can fall outside the list.
int positionOf(const ConfigChoice& choice, const Configuration& c)
{
    return std::visit(
        [&](auto field) -> int {
            const auto& v = c.*field;
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>)
                return int(choice.items.indexOf(v));
            else if constexpr (std::is_same_v<T, bool>)
                return v ? 1 : 0;
            else
                return v - choice.offset;
        },
        choice.field);
}
} // namespace

int ChoicePosition(const ConfigChoice& choice, const Configuration& c)
{
    // A position outside the list is not shown; for example, DisplayPort 20 gives 20, beyond the
    // 13 port items.
    const int at = positionOf(choice, c);
    if (at >= 0 && at < choice.items.size())
        return at;
    // A value the list cannot show: the list shows the key's default, which confirming then stores.
    const int def = positionOf(choice, Configuration{});
    // If even the default falls outside the list, the first item is shown.
    return (def >= 0 && def < choice.items.size()) ? def : 0;
}

bool SetChoice(const ConfigChoice& choice, Configuration& c, int position)
{
    // An out-of-range position changes nothing.
    if (position < 0 || position >= choice.items.size())
        return false;
    std::visit(
        [&](auto field) {
            auto& v = c.*field;
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>)
                v = choice.items[position];
            else if constexpr (std::is_same_v<T, bool>)
                v = position == 1;
            else
                v = position + choice.offset;
        },
        choice.field);
    return true;
}

const QList<ConfigNumber>& ConfigurationNumbers()
{
    // The order decides which refusal ConvertConfiguration reports first. maxLength is the number
    // of characters the box takes, and message is the text shown when that box's text does not
    // convert.
    static const QList<ConfigNumber> list = {
        {QStringLiteral("fnumposto"), false, 2, QStringLiteral("Número do posto incorrecto!"), &C::StationNumber},
        {QStringLiteral("fmargemtop"), true, 7, QStringLiteral("Valor de margem incorrecto!"), &C::LabelTopMargin},
        {QStringLiteral("fmargemesq"), true, 7, QStringLiteral("Valor de margem incorrecto!"), &C::LabelLeftMargin},
        {QStringLiteral("faltura"), true, 7, QStringLiteral("Altura da etiqueta incorrecta!"), &C::LabelHeight},
        {QStringLiteral("fivanotacredito"), false, 2, QStringLiteral("Valor incorrecto!"), &C::CreditNoteVat},
        {QStringLiteral("fdescontonotacredito"), true, 4, QStringLiteral("Desconto incorrecto!"),
         &C::CreditNoteDiscount},
        {QStringLiteral("fcoordenada"), false, 9, QStringLiteral("Valor incorrecto!"), &C::WaitCoordinate},
        // Never shown: it carries the margin's whole part from show to confirm.
        {QStringLiteral("fmargem"), false, 2, QStringLiteral("Valor incorrecto!"), &C::DiscountMargin},
    };
    return list;
}

// This is a linear search by control name. It returns a pointer into the static list, or nullptr
// for a name that is not listed.
const ConfigNumber* FindConfigNumber(const QString& control)
{
    for (const ConfigNumber& n : ConfigurationNumbers())
        if (n.control == control)
            return &n;
    return nullptr;
}

std::optional<QString> NormalNumberText(const ConfigNumber& number, const QString& text)
{
    // Only an empty or all-space text becomes "0"; any other text is passed on untouched, and the
    // parsers trim it.
    const QString t = text.trimmed().isEmpty() ? QStringLiteral("0") : text;
    if (number.decimal) {
        const auto v = amount(t);
        // A decimal box's text is rewritten in the settings' amount form.
        return v ? std::optional<QString>(SettingAmountText(*v)) : std::nullopt;
    }
    const auto v = wholeNumber(t);
    // A whole number is written without padding, so "007" gives "7".
    return v ? std::optional<QString>(QString::number(*v)) : std::nullopt;
}

QString NumberText(const ConfigNumber& number, const Configuration& c)
{
    // The field is either an int or a Money, so when it is not an int, std::get of the Money
    // alternative applies.
    if (const auto* i = std::get_if<int C::*>(&number.field))
        return QString::number(c.**i);
    const Money m = c.*std::get<Money C::*>(number.field);
    // A Money field that is not decimal shows its whole units only, which is how fmargem carries
    // the margin's whole part.
    return number.decimal ? SettingAmountText(m) : QString::number(m.units());
}

const QList<ConfigColumn>& ConfigurationColumns()
{
    // Each key is written in the Fields section by keyFields, between the two groups of option
    // keys.
    static const QList<ConfigColumn> list = {
        {QStringLiteral("fCodigo"), QStringLiteral("Código"), QStringLiteral("CODIGO"), &C::ShowColCodigo},
        {QStringLiteral("fQuantidade"), QStringLiteral("Quantidade"), QStringLiteral("QUANTIDADE"),
         &C::ShowColQuantidade},
        {QStringLiteral("fDescricao"), QStringLiteral("Descrição/Artigo"), QStringLiteral("DESCRICAO"),
         &C::ShowColDescricao},
        {QStringLiteral("fDesconto"), QStringLiteral("Desconto"), QStringLiteral("DESCONTO"), &C::ShowColDesconto},
        {QStringLiteral("fIVA"), QStringLiteral("IVA"), QStringLiteral("IVA"), &C::ShowColIva},
        {QStringLiteral("fPreco"), QStringLiteral("Preço Unitário"), QStringLiteral("PRECO"), &C::ShowColPreco},
        {QStringLiteral("fValor"), QStringLiteral("Valor"), QStringLiteral("VALOR"), &C::ShowColValor},
    };
    return list;
}

bool IsRawPrinterTarget(const QString& name)
{
    // Accepts a bracketed address of hex digits, colons and dots, or a name of letters, digits,
    // dots and hyphens, then a colon and one to five digits.
    static const QRegularExpression hostPort(QStringLiteral(R"(^(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9.\-]+):(\d{1,5})$)"));
    // Any text starting with '/' counts, with no check on what it names.
    if (name.startsWith(u'/'))
        return true;
    const auto m = hostPort.match(name);
    // The port must be 1 to 65535: "printer:9100" passes, while "printer:0" and "printer:70000"
    // fail. Five digits cannot overflow toInt.
    return m.hasMatch() && m.captured(2).toInt() > 0 && m.captured(2).toInt() <= 65535;
}

std::variant<Configuration, ConfigurationRefusal> ConvertConfiguration(const ConfigurationInput& input)
{
    // Checks run in a fixed order: the printer, the family, each number in list order, then the
    // ticket limit. Only the first failure is returned.
    const QString printer = firstLine(input.values.PosPrinterName).trimmed();
    // With a printer type other than 0, the name must be one of the offered printers or a raw
    // target.
    if (input.values.PosPrinterType != 0 &&
        (printer.isEmpty() || (!input.printers.contains(printer) && !IsRawPrinterTarget(printer))))
        return ConfigurationRefusal{QStringLiteral("fPrinterName"),
                                    QStringLiteral("Falta indicar qual a impressora POS!")};
    if (!input.familyChosen)
        return ConfigurationRefusal{
            QStringLiteral("fcxfam"),
            QStringLiteral("Falta indicar qual a família a listar no fecho de caixa do frontoffice!")};
    // Each box must convert; the first that does not returns its own control and message.
    for (const ConfigNumber& n : ConfigurationNumbers())
        if (!NormalNumberText(n, input.numbers.value(n.control)))
            return ConfigurationRefusal{n.control, n.message};
    // A blank limit is accepted and is saved as the default Money; any other text must have
    // parsed.
    if (!input.maxTicketText.trimmed().isEmpty() && !input.maxTicketValue)
        return ConfigurationRefusal{
            QStringLiteral("fmaxtk"),
            QStringLiteral("\"%1\" não pode ser convertido em Euros!").arg(input.maxTicketText)};
    // Every check has passed here, so every number converts and none keeps its earlier value.
    return ConfigurationValues(input);
}

Configuration ConfigurationValues(const ConfigurationInput& input)
{
    Configuration c = input.values;
    // The printer name is kept only up to its first line break and trimmed, as
    // ConvertConfiguration checked it.
    c.PosPrinterName = firstLine(c.PosPrinterName).trimmed();
    for (const ConfigNumber& n : ConfigurationNumbers()) {
        const auto text = NormalNumberText(n, input.numbers.value(n.control));
        // A box that does not convert leaves the field as input.values has it.
        if (!text)
            continue;
        // An int field takes the normal text as a number. A Money field is parsed back from that
        // text, so "fmargem" gets only the whole part the box carried.
        if (auto* i = std::get_if<int C::*>(&n.field))
            c.** i = text->toInt();
        else
            c.*std::get<Money C::*>(n.field) = *Money::parse(*text);
    }
    // A non-blank limit that failed to parse keeps input.values' MaxTicketValue.
    if (input.maxTicketText.trimmed().isEmpty())
        c.MaxTicketValue = Money();
    else if (input.maxTicketValue)
        c.MaxTicketValue = *input.maxTicketValue;

    // A hidden box saves as off whatever it held.
    c.DrawerEnabled = DrawerBoxShown(c.PosPrinterType) && c.DrawerEnabled;
    // The cut box is kept only for text mode (type 1): with type 2 a checked cut box saves as off,
    // while the drawer box stays.
    c.PaperCutEnabled = CutBoxShown(c.PosPrinterType) && c.PaperCutEnabled;

    // The background picture is cut at its first line break but neither trimmed nor limited in
    // length.
    c.BackgroundPicture = firstLine(c.BackgroundPicture);
    // The title is cut to the memo limit first and then to its first line.
    c.DocTitle = firstLine(c.DocTitle.left(ConfigLimits::Memo));
    // Trimming comes before the 50-character cut, so leading spaces do not use up the limit.
    c.LoadingPlace = firstLine(c.LoadingPlace).trimmed().left(ConfigLimits::LoadingPlace);
    c.WaitWindowMessage = firstLine(c.WaitWindowMessage).trimmed().left(ConfigLimits::WaitMessage);
    c.LabelTitle = c.LabelTitle.left(ConfigLimits::LabelTitle);
    c.DocHeader = memoForStorage(c.DocHeader);
    c.DocFooter = memoForStorage(c.DocFooter);
    c.CreditNoteFooter = memoForStorage(c.CreditNoteFooter);
    // The index is held inside the range of series letters, and the letter is then taken from that
    // position.
    c.SeriesIndex = qBound(0, c.SeriesIndex, int(Constants::SeriesLetters.size()) - 1);
    c.SeriesLetter = Constants::SeriesLetters[c.SeriesIndex];
    return c;
}

namespace {

using Field = std::variant<int C::*, bool C::*, Money C::*, QString C::*>;

// A key of the settings file and the field it holds.
struct KeyField
{
    QString section;
    QString key;
    Field field;
};

// Every key the dialog writes, in the order in which it has always written them, so a new file reads the same way.
const QList<KeyField>& keyFields()
{
    // Keys are UTF-8 C strings so the tables stay static arrays; they are converted to QString
    // when the list is built.
    struct Entry
    {
        const char* key;
        Field field;
    };
    // These keys are written before the grid column keys; options2 follows them.
    static const Entry options1[] = {
        {"Numero do posto", &C::StationNumber},
        {"Pano de Fundo", &C::BackgroundPicture},
        {"Porta do Visor", &C::DisplayPort},
        {"Tipo de Impressora POS", &C::PosPrinterType},
        {"Impressora POS utilizada", &C::PosPrinterName},
        {"Activar gaveta", &C::DrawerEnabled},
        {"Corte de papel", &C::PaperCutEnabled},
        {"Utilizar Balanca", &C::ScalePort},
        {"Verificar Troco", &C::CheckChange},
        {"Pedir Login", &C::AskLogin},
        {"Temporizador", &C::LoginTimer},
        {"Vendedor", &C::PrintSeller},
        {"Documento por defeito", &C::DefaultDocument},
        {"Tipo de etiquetas", &C::LabelType},
        {"Margem superior", &C::LabelTopMargin},
        {"Margem esquerda", &C::LabelLeftMargin},
        {"Altura", &C::LabelHeight},
        {"Titulo", &C::DocTitle},
        {"FrontOffice com Sub-Familias", &C::TillSubfamilies},
        {"Comissao por produto", &C::CommissionPerProduct},
        {"Utilizar painel qtd/preco", &C::QtyPricePanel},
        {"Codigo de peso", &C::WeightPrefix},
        {"Codigo de peso 2", &C::WeightPrefix2},
        {"Digitos de peso", &C::WeightDigits},
        {"Decimais de peso", &C::WeightDecimals},
        {"Codigo de preco", &C::PricePrefix},
        {"Codigo de preco 2", &C::PricePrefix2},
        {"Digitos de preco", &C::PriceDigits},
        {"Decimais de preco", &C::PriceCodeDecimals},
    };
    static const Entry options2[] = {
        {"Ligacao Facturacao", &C::InvoicingLink},
        {"IVA facturacao incluido", &C::InvoicingVatIncluded},
        {"ActivarStock", &C::StockEnabled},
        {"Guias de Transporte", &C::TransportGuides},
        {"Local de Carga", &C::LoadingPlace},
        {"Videos", &C::VideosEnabled},
        {"Mensagem", &C::WaitWindowMessage},
        {"Espera em auto", &C::AutoWaitWindow},
        {"Coordenada", &C::WaitCoordinate},
        {"Formato TK", &C::FormatTK},
        {"Formato VD", &C::FormatVD},
        {"Formato FA", &C::FormatFA},
        {"Formato NC", &C::FormatNC},
        {"Formato FS", &C::FormatFS},
        {"Codigo de barras no talao", &C::BarcodeOnTicket},
        {"Precos liquidos no talao de venda", &C::NetPricesOnTicket},
        {"Copias TK", &C::CopiesTK},
        {"Copias VD", &C::CopiesVD},
        {"Copias FA", &C::CopiesFA},
        {"Copias NC", &C::CopiesNC},
        {"Valor maximo dos Tickets", &C::MaxTicketValue},
        {"Serie de numeracao", &C::SeriesIndex},
        {"Espacos corte papel", &C::CutLineFeeds},
        {"Familia no fecho de caixa", &C::ClosingFamily},
        {"Validar Sessao", &C::ValidateCashSession},
        {"Utilizar sessoes", &C::UseCashSessions},
        {"Utilizar notas de credito", &C::CreditNoteMode},
        {"Iva das notas de credito", &C::CreditNoteVat},
        {"Desconto das notas de credito", &C::CreditNoteDiscount},
        {"Emitir desconto na diferenca", &C::DiscountOnDifference},
        {"Casas decimais na quantidade", &C::QuantityDecimals},
        {"Mostrar observacoes no documento", &C::ShowDocNotes},
    };
    // Built once, in this order: options1, then the grid column keys in the Fields section, then
    // options2. ConfigurationKeys and changedKeys both follow this order.
    static const QList<KeyField> list = [] {
        QList<KeyField> l;
        for (const Entry& e : options1)
            l.append({SettingsKeys::Options, QString::fromUtf8(e.key), e.field});
        for (const ConfigColumn& col : ConfigurationColumns())
            l.append({SettingsKeys::Fields, col.key, col.field});
        for (const Entry& e : options2)
            l.append({SettingsKeys::Options, QString::fromUtf8(e.key), e.field});
        return l;
    }();
    return list;
}

// The text a field is written with is also the text used to compare shown with confirmed values.
// Two texts that differ only after their first line break therefore count as unchanged.
QString keyText(const Configuration& c, const Field& f)
{
    return std::visit(
        [&c](auto field) -> QString {
            const auto& v = c.*field;
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>)
                return firstLine(v);
            else if constexpr (std::is_same_v<T, bool>)
                return SettingFlagText(v);
            else if constexpr (std::is_same_v<T, Money>)
                return SettingAmountText(v);
            else
                return QString::number(v);
        },
        f);
}

} // namespace

// Every key is returned, whether it changed or not.
QList<SettingKey> ConfigurationKeys(const Configuration& c)
{
    QList<SettingKey> out;
    for (const KeyField& k : keyFields())
        out.append({k.section, k.key, keyText(c, k.field)});
    return out;
}

namespace {

// The file's bytes (nothing for a missing file); false when it exists but cannot be read.
bool readBytes(const QString& path, std::optional<QByteArray>& bytes)
{
    // A path that does not exist is not an error: it gives no bytes, so a new file is started.
    const QFileInfo info(path);
    if (!info.exists()) {
        bytes.reset();
        return true;
    }
    QFile f(path);
    // A path that exists but is not a regular file, or cannot be opened, is refused.
    if (!info.isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    bytes = f.readAll();
    return true;
}

// The settings file's bytes with every key changed, set on a copy; nothing when the file cannot be read or changed.
std::optional<QByteArray> withKeys(const QString& path, const QList<SettingKey>& keys)
{
    // The keys are set on a copy inside a temporary directory, so the real file is untouched until
    // SaveConfiguration replaces it. The directory and the copy are removed when `work` goes out
    // of scope.
    std::optional<QByteArray> previous;
    if (!readBytes(path, previous))
        return std::nullopt;
    QTemporaryDir work;
    if (!work.isValid())
        return std::nullopt;
    const QString copy = work.filePath(QStringLiteral("Tavix.ini"));
    // With no previous file no copy is written, so IniFile starts from a path that holds no file.
    if (previous) {
        QFile f(copy);
        // A short write refuses rather than editing a partial copy.
        if (!f.open(QIODevice::WriteOnly) || f.write(*previous) != previous->size())
            return std::nullopt;
    }
    IniFile ini(copy);
    for (const SettingKey& k : keys)
        if (!ini.writeString(k.section, k.key, k.value))
            return std::nullopt;
    QFile f(copy);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The bytes are read back from the copy after every key has been written.
    return f.readAll();
}

// The settings file's keys whose values the dialog changed.
QList<SettingKey> changedKeys(const Configuration& shown, const Configuration& confirmed)
{
    QList<SettingKey> out;
    for (const KeyField& k : keyFields()) {
        const QString value = keyText(confirmed, k.field);
        // A key counts as changed only when its text differs, and the confirmed text is what gets
        // written.
        if (value != keyText(shown, k.field))
            out.append({k.section, k.key, value});
    }
    return out;
}

// The globals of the keys the dialog changed, and the texts of configuracao as the table holds them now. What the
// dialog did not change stays as the run has it.
void applyGlobals(const Configuration& shown, const Configuration& confirmed, const QVariantList& row)
{
    // The starting point is the globals as they stand now, not `shown`. Keys the dialog left
    // unchanged keep any value the run set since the dialog opened.
    Settings& s = settings();
    Configuration next;
    static_cast<Settings&>(next) = s;
    for (const KeyField& k : keyFields())
        if (keyText(confirmed, k.field) != keyText(shown, k.field))
            std::visit([&](auto field) { next.*field = confirmed.*field; }, k.field);
    // The series letter is derived again because SeriesIndex may have changed; the index is held
    // in range as ConfigurationValues does.
    next.SeriesLetter = Constants::SeriesLetters[qBound(0, next.SeriesIndex, int(Constants::SeriesLetters.size()) - 1)];
    next.BackgroundPicture.replace(u'\\', u'/'); // as start-up reads it
    // The row's values follow the order of sharedTexts' columns, so each one is found by its
    // column name.
    const auto column = [&row](const char* name) {
        return row.value(sharedTexts().columns.indexOf(QLatin1String(name)));
    };
    // The shared texts always take the row as the table holds it, changed or not, other
    // workstations' saves included.
    next.DocHeader = column("cabecalho").toString();
    next.DocFooter = column("rodape").toString();
    next.CreditNoteFooter = column("rodanc").toString();
    next.DiscountMargin = Money::fromSql(column("margem"));
    // The globals are replaced in a single assignment, after everything has been worked out.
    s = next;
}

} // namespace

ConfigurationSaved SaveConfiguration(const Db& db, const QString& iniPath, const Configuration& loaded,
                                     const Configuration& shown, const Configuration& confirmed)
{
    // Only shown and confirmed decide the keys; loaded is used only for the row.
    const QList<SettingKey> keys = changedKeys(shown, confirmed);
    // A non-empty reason goes on its own line between the two sentences of the message.
    const auto fileRefused = [&](const QString& why) {
        return ConfigurationSaved{false,
                                  QStringLiteral("Não foi possível gravar o ficheiro de configuração \"%1\".\n%2"
                                                 "As alterações não foram guardadas.")
                                      .arg(QFileInfo(iniPath).fileName(), why.isEmpty() ? QString() : why + u'\n')};
    };
    // The new file is written whole beside its name before the row is committed and takes the name only after: a
    // refused commit leaves the file as it was, never written and put back.
    std::optional<WholeFile> file;
    // Declared outside the transaction's scope because applyGlobals needs the saved row after the
    // commit.
    SharedRowSaved row;
    {
        // Any return before commit() leaves this scope with the transaction uncommitted.
        Transaction t(db);
        // All three forms pass through sharedValues, so they compare on the same normalized texts
        // as the row read back by sharedTexts.
        row = SaveSharedRow(db, sharedTexts(), sharedValues(loaded), sharedValues(shown), sharedValues(confirmed));
        if (!row)
            return {false, row.refusal};
        // A file no key of which changed is left as it is, hand edits included.
        if (!keys.isEmpty()) {
            // The complete new contents are built before anything is written under the file's
            // name.
            const std::optional<QByteArray> bytes = withKeys(iniPath, keys);
            if (!bytes)
                return fileRefused(QString()); // the row is rolled back on the way out
            // The bytes go into a WholeFile for iniPath, which takes the name only through its own
            // commit after the row is committed.
            file.emplace(iniPath);
            if (!file->isOpen())
                return fileRefused(file->errorString());
            // A short write or a failed flush refuses, and the row is rolled back.
            if (file->file().write(*bytes) != bytes->size() || !file->file().flush())
                return fileRefused(file->writeError());
        }
        // The row is committed only after the whole file has been written and flushed.
        t.commit();
    }
    // When no key changed, file stays empty and this step is skipped.
    if (file && !file->commit()) {
        // Only the name is left to take, and it was refused: the shared texts are recorded, this workstation's
        // settings are not.
        applyGlobals(shown, shown, row.row);
        return {false, QStringLiteral("Os textos partilhados foram gravados, mas não foi possível gravar o ficheiro de "
                                      "configuração \"%1\".\n%2\nAs definições deste posto de trabalho não foram "
                                      "alteradas.")
                           .arg(QFileInfo(iniPath).fileName(), file->errorString())};
    }
    // Both the row and the file are saved, so the changed keys and the row's texts go into the
    // globals.
    applyGlobals(shown, confirmed, row.row);
    return {true, QString()};
}
