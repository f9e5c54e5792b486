/*
 * Runs the product searches on the server by copying the matching products into srxprod under the
 * caller's session, then reads them back through resultsQuery. fill first deletes that session's
 * earlier rows and then inserts the new ones with one INSERT … SELECT, all in a single
 * transaction. Other sessions' rows are never touched, because every statement filters by the
 * session. Each search kind builds its own WHERE clause, and the parameters are bound in the same
 * order as its placeholders.
 */
#include "masterdata/productsearch.h"

#include "app/text.h"

namespace {

const QString Lower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
const QString Upper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// The accented letters FoldAccents replaces, and what it replaces them with, for translate() on the server.
QString accentedLetters()
{
    QString s;
    // This collects every code point from U+00C0 to U+00FC. translate() on the server pairs it
    // position by position with the string FoldAccents makes from it.
    for (char16_t u = 0xC0; u <= 0xFC; ++u)
        s += QChar(u);
    return s;
}

} // namespace

QString UpperAsciiOnly(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

namespace ProductSearch {

void clear(const Db& db, int session)
{
    db.exec(QStringLiteral("DELETE FROM srxprod WHERE sessao=?"), {session});
}

int fill(const Db& db, int session, ProductSearchKind kind, const QString& word)
{
    Transaction t(db);
    // The clear runs inside the same transaction as the insert, so the session's old rows go only
    // if the new ones are written.
    clear(db, session);
    const QString insert = QStringLiteral("INSERT INTO srxprod (codigo, descricao, referencia, codbarras, sessao) "
                                          "SELECT codigo, descricao, referencia, codbarras, ? FROM produtos");
    int n = 0;
    if (kind == ProductSearchKind::IgnoreAccents) {
        const QString from = accentedLetters();
        const QString to = FoldAccents(from);
        const QString fold = QStringLiteral("strpos(upper(translate(%1, ?, ?)), ?) > 0");
        QStringList where;
        QVariantList params{session};
        // The pattern is folded and upper-cased on the client. Each column is translated and
        // upper-cased on the server, so both sides are compared in the same form.
        const QString pattern = FoldAccents(word).toUpper();
        // The code is cast to text, so it matches by substring: "12" finds 12, 120 and 312.
        for (const char* column : {"descricao", "codigo::text", "referencia", "codbarras"}) {
            where << fold.arg(QLatin1String(column));
            // Each column consumes three parameters in the order its clause's three placeholders
            // appear.
            params << from << to << pattern;
        }
        n = db.exec(insert + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" OR ")), params);
    } else {
        QString sql = insert;
        QVariantList params{session};
        QStringList where;
        // The editions filter is joined to the word condition with AND, so only products sold by
        // editions are listed.
        if (kind == ProductSearchKind::WordEditions)
            where << QStringLiteral("edicoes=1");
        // With an empty word there is no text condition, so every product, or every editions
        // product, is inserted.
        if (!word.isEmpty()) {
            const QString up = QStringLiteral("strpos(translate(%1, ?, ?), ?) > 0");
            const QString w = UpperAsciiOnly(word);
            // The code is compared against the word without any translation, because its text has
            // only digits.
            QStringList any{QStringLiteral("strpos(codigo::text, ?) > 0")};
            params << w;
            for (const char* column : {"descricao", "referencia", "codbarras"}) {
                // translate() maps only a to z onto A to Z, so the case of accented letters still
                // matters in this search.
                any << up.arg(QLatin1String(column));
                params << Lower << Upper << w;
            }
            where << QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        }
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        n = db.exec(sql, params);
    }
    t.commit();
    return n;
}

QString resultsQuery(const QString& orderColumn)
{
    static const QStringList allowed{QStringLiteral("descricao"), QStringLiteral("codigo"),
                                     QStringLiteral("referencia"), QStringLiteral("codbarras")};
    // The column name is spliced into the SQL text, where a bound parameter cannot stand. Any name
    // outside the list falls back to descricao, and the code always breaks ties.
    const QString order = allowed.contains(orderColumn) ? orderColumn : QStringLiteral("descricao");
    return QStringLiteral(
               "SELECT codigo, descricao, referencia, codbarras FROM srxprod WHERE sessao=? ORDER BY %1, codigo")
        .arg(order);
}

} // namespace ProductSearch
