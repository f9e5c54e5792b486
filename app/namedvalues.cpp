/*
 * A single left-to-right pass turns each ":name" into a positional '?'. Each value is appended to
 * params as it is met, and every other character is copied unchanged. Quoted text and "::" casts
 * are copied whole, so a colon inside them is never read as a name.
 */
#include "app/namedvalues.h"

#include <QStringView>

#include <stdexcept>

namespace {
bool startsName(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool inName(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}
} // namespace

QString BindNames(const QString& sql, const QHash<QString, QVariant>& values, QVariantList& params)
{
    QString out;
    out.reserve(sql.size());
    const QStringView text(sql);
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        // A quote with no closing match copies the rest of the statement as it stands.
        if (c == u'\'' || c == u'"') {
            // Quoted text goes as it stands, up to its closing quote.
            const qsizetype close = text.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? text.size() : close + 1;
            out += text.sliced(i, end - i);
            i = end;
        } else if (c == u':' && next == u':') {
            out += QStringLiteral("::");
            i += 2;
        } else if (c == u':' && startsName(next)) {
            qsizetype end = i + 1;
            while (end < text.size() && inName(text[end]))
                ++end;
            const QString name = text.sliced(i + 1, end - i - 1).toString();
            const auto found = values.constFind(name);
            if (found == values.constEnd())
                throw std::invalid_argument("no value for :" + name.toStdString());
            params << *found;
            out += u'?';
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}
