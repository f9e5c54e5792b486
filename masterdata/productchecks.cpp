/*
 * Checks the product editor's input, both before a save and as the user leaves a field. Each
 * failure carries the message, the field to focus and, for the save check, the editor page to
 * show. CheckProductInput runs its checks in a fixed order and returns only the first one that
 * fails. CheckPercent is shared by the save check, the field check and the family promotion
 * dialog; each caller passes its own wording.
 */
#include "masterdata/productchecks.h"

#include "app/money.h"

std::optional<CheckFailure> CheckProductInput(const ProductInput& in)
{
    // Only blank text is refused here. Whether the code is a number is left to what reads it
    // later.
    if (in.codigo.trimmed().isEmpty())
        return CheckFailure{QStringLiteral("Tem de inserir um código para o produto."), QStringLiteral("codigo"),
                            PagePrincipal};
    if (in.descricao.trimmed().isEmpty())
        return CheckFailure{QStringLiteral("Tem de inserir uma descrição para o produto."), QStringLiteral("descricao"),
                            PagePrincipal};
    // Once sizes are chosen, at least one colour is required. The failure sends the user to the
    // colours page rather than the page they are on.
    if (in.sizeCount > 0 && in.colourCount == 0)
        return CheckFailure{QStringLiteral("Tem de seleccionar pelo menos uma côr para o produto."),
                            QStringLiteral("listacores"), PageCores};
    // With the promotion off, the promotion fields are not checked at all, whatever they hold.
    if (!in.promocao)
        return std::nullopt;
    if (in.inicioprom.trimmed().isEmpty())
        return CheckFailure{QStringLiteral("Falta definir o inicio da promoção"), QStringLiteral("inicioprom"),
                            PageOutros};
    if (in.fimprom.trimmed().isEmpty())
        return CheckFailure{QStringLiteral("Falta definir o fim da promoção"), QStringLiteral("fimprom"), PageOutros};
    // Both dates are parsed before either is tested, so a bad start date is reported before a bad
    // end date.
    const auto start = ParseShortDate(in.inicioprom), end = ParseShortDate(in.fimprom);
    if (!start)
        return CheckFailure{QStringLiteral("Data de inicio incorrecta!"), QStringLiteral("inicioprom"), PageOutros};
    if (!end)
        return CheckFailure{QStringLiteral("Data incorrecta!"), QStringLiteral("fimprom"), PageOutros};
    // An end equal to the start passes, so a promotion of one day is accepted.
    if (*end < *start)
        return CheckFailure{QStringLiteral("A data de fim da promoção não pode ser inferior à data de inicio"),
                            QStringLiteral("fimprom"), PageOutros};
    // An empty percentage gets its own message before CheckPercent runs, which would otherwise
    // report it as a bad value.
    if (in.percentprom.trimmed().isEmpty())
        return CheckFailure{QStringLiteral("Falta definir a percentagem da promoção"), QStringLiteral("percentprom"),
                            PageOutros};
    const PercentCheck p = CheckPercent(in.percentprom, QStringLiteral("Percentagem incorrecta!"),
                                        QStringLiteral("Não é possivel efectuar descontos superiores a 100%"));
    if (p.message)
        return CheckFailure{*p.message, QStringLiteral("percentprom"), PageOutros};
    return std::nullopt;
}

PercentCheck CheckPercent(const QString& text, const QString& badValue, const QString& overHundred)
{
    // An amount ShortestAmount cannot read keeps the text exactly as typed, so the field still
    // shows what the user wrote alongside the message.
    const std::optional<QString> s = ShortestAmount(text);
    if (!s)
        return {text, badValue};
    // This relies on Money::parse accepting every text ShortestAmount returns.
    const Money m = *Money::parse(*s);
    // A negative discount would raise the price: refused with the same message as a bad value.
    if (m < Money())
        return {*s, badValue};
    // Whole units above 100 are refused, and so is exactly 100 with any fraction. For example,
    // "100" passes while "100,01" gets the over-100 message.
    if (m.units() > 100 || (m.units() == 100 && m.raw() % Money::Scale != 0))
        return {*s, overHundred};
    return {*s, std::nullopt};
}

FieldCheck CheckProductField(const QString& field, const QString& text)
{
    // Blank text returns unchanged and without a message, so an optional field can be cleared.
    if (text.trimmed().isEmpty())
        return {text, std::nullopt};
    // Each date field gets its normalised text, or the typed text with that field's own message.
    auto date = [&](const QString& message) -> FieldCheck {
        const std::optional<QString> s = NormalisedDate(text);
        return s ? FieldCheck{*s, std::nullopt} : FieldCheck{text, message};
    };
    if (field == u"datacriacao" || field == u"dataultcompra")
        return date(QStringLiteral("Data Inválida."));
    if (field == u"datadevolucao")
        return date(QStringLiteral("Data inválida"));
    if (field == u"inicioprom")
        return date(QStringLiteral("Data de inicio incorrecta!"));
    if (field == u"fimprom")
        return date(QStringLiteral("Data incorrecta!"));
    if (field == u"percentprom") {
        const PercentCheck p = CheckPercent(text, QStringLiteral("Percentagem incorrecta!"),
                                            QStringLiteral("Não é possivel efectuar descontos superiores a 100%"));
        return {p.text, p.message};
    }
    // Any field not named above, including an unknown name, is checked as an amount and comes back
    // in ShortestAmount's form.
    const std::optional<QString> s = ShortestAmount(text);
    return s ? FieldCheck{*s, std::nullopt} : FieldCheck{text, QStringLiteral("Valor incorrecto!")};
}
