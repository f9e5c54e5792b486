/*
 * Checks the family promotion dialog's input and applies it to every product in a family range
 * with one UPDATE. Call CheckFamilyPromotion first. ApplyFamilyPromotion converts the typed text
 * without re-checking it and writes NULL where a value cannot be read.
 */
#include "masterdata/promotions.h"

#include "masterdata/productchecks.h"
#include "masterdata/sqlvalues.h"

std::optional<CheckFailure> CheckFamilyPromotion(const FamilyPromotion& p)
{
    if (!p.promocao)
        return std::nullopt;
    // Unlike the product editor, all three fields are tested for emptiness before any date is
    // parsed.
    if (p.inicioprom.trimmed().isEmpty())
        return CheckFailure{QStringLiteral("Falta definir o inicio da promoção!"), QStringLiteral("inicioprom")};
    if (p.fimprom.trimmed().isEmpty())
        return CheckFailure{QStringLiteral("Falta definir o fim da promoção!"), QStringLiteral("fimprom")};
    if (p.percentprom.trimmed().isEmpty())
        return CheckFailure{QStringLiteral("Falta definir a percentagem da promoção!"), QStringLiteral("percentprom")};
    const auto start = ParseShortDate(p.inicioprom);
    if (!start)
        return CheckFailure{QStringLiteral("Data incorrecta!"), QStringLiteral("inicioprom")};
    const auto end = ParseShortDate(p.fimprom);
    if (!end)
        return CheckFailure{QStringLiteral("Data incorrecta!"), QStringLiteral("fimprom")};
    // A reversed range sends the user back to the start date, not the end date.
    if (*end < *start)
        return CheckFailure{QStringLiteral("A data de fim não pode ser inferior à data de inicio!"),
                            QStringLiteral("inicioprom")};
    const PercentCheck pc = CheckPercent(p.percentprom, QStringLiteral("Valor de percentagem incorrecto!"),
                                         QStringLiteral("Não podem existir descontos superiores a 100%"));
    if (pc.message)
        return CheckFailure{*pc.message, QStringLiteral("percentprom")};
    return std::nullopt;
}

int ApplyFamilyPromotion(const Db& db, const FamilyPromotion& p)
{
    // "All families" covers 0 to 999999999. A single family makes both bounds equal.
    const int fami = p.allFamilies ? 0 : p.familia;
    const int famf = p.allFamilies ? 999999999 : p.familia;
    // Without a promotion the dates and percentage are NULL whatever was typed: one form of "none".
    const auto date = [&](const QString& t) {
        return p.promocao ? dateVar(ParseShortDate(t).value_or(QDate())) : QVariant();
    };
    const std::optional<QString> pct = ShortestAmount(p.percentprom);
    // The percentage is written only when the promotion is on and ShortestAmount can read it.
    // Otherwise it is NULL.
    const QVariant percent = p.promocao && pct ? Money::parse(*pct)->toVariant() : QVariant();
    // "Todas" reaches family 0 and rows without a family as well.
    return db.exec(QStringLiteral("UPDATE produtos SET promocao=?, inicioprom=?, fimprom=?, percentprom=? "
                                  "WHERE COALESCE(familia, 0)>=? AND COALESCE(familia, 0)<=?"),
                   {int(p.promocao), date(p.inicioprom), date(p.fimprom), percent, fami, famf});
}
