/*
 * Builds the message a save shows when it is refused because fields the user changed were also
 * changed elsewhere, and the formatters that tell a field's values in it. refusal names each
 * clashing field once, with its values where the field has a `told`, and joins the names into one
 * Portuguese sentence; firstClash gives the index of the first clashing field.
 */
#include "app/fieldedit.h"

#include "app/money.h"

#include <QDate>
#include <QStringList>

namespace FieldEdits {

namespace {

QString named(const FieldEdit& f)
{
    // The caption in quotes, then "(de X para Y)": X is the value as read when the window opened
    // and Y the value stored now, with "nada" for a value told as empty.
    QString s = u'"' + f.caption + u'"';
    if (f.told) {
        const auto say = [&](const QVariant& v) {
            const QString t = f.told(v);
            return t.isEmpty() ? QStringLiteral("nada") : t;
        };
        s += QStringLiteral(" (de %1 para %2)").arg(say(f.loaded), say(f.stored));
    }
    return s;
}

// "a", "a" e "b", "a", "b" e "c".
QString listed(QStringList names)
{
    // Needs at least one name; refusal only calls it with one or more. For {"a", "b", "c"}: last =
    // "c", and the rest joined gives "a, b e c".
    const QString last = names.takeLast();
    return names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" e ") + last;
}

} // namespace

qsizetype firstClash(const QList<FieldEdit>& fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].clashes())
            return i;
    return -1;
}

QString refusal(const QList<FieldEdit>& fields)
{
    QStringList clashes;
    // Two fields that read the same in the message are listed once.
    for (const FieldEdit& f : fields)
        if (f.clashes() && !clashes.contains(named(f)))
            clashes << named(f);
    if (clashes.isEmpty())
        return {};
    return QStringLiteral("Outro posto de trabalho alterou %1 depois de esta janela abrir.\n"
                          "Nada foi gravado: saia e abra a janela de novo para ver o que está gravado.")
        .arg(listed(clashes));
}

QString money(const QVariant& v)
{
    // Null or invalid is no amount: empty, which `named` tells as "nada".
    return v.isNull() || !v.isValid() ? QString() : Money::fromSql(v).toPlain(2);
}

QString date(const QVariant& v)
{
    const QDate d = v.toDate();
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString text(const QVariant& v)
{
    // A long text would drown the message: only its field is named then.
    const QString t = v.toString();
    // Over 40 characters, only "outro texto" is shown in place of the value.
    if (t.size() > 40)
        return QStringLiteral("outro texto");
    return t.isEmpty() ? QString() : u'"' + t + u'"';
}

QString yesNo(const QVariant& v)
{
    return v.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não");
}

} // namespace FieldEdits
