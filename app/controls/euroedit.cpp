/*
 * Provides line edits for money amounts and quantities. keyPressEvent lets through only the
 * characters FilterKey allows, turning "," or "." into the decimal separator. On leaving the box,
 * DoExit asks the virtual ShownText for the normalised text and either shows it or reports
 * RefusalText and queues the focus back; OnExit fires either way. TQuantityEdit overrides the two
 * virtuals to keep four decimals and drop trailing zeros beyond two.
 */
#include "app/controls/euroedit.h"

#include "app/settings.h"
#include "app/text.h"
#include "app/ui.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTimer>

TEuroEdit::TEuroEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(toQtAlignment(m_alignment));
}

void TEuroEdit::SetAlignment(TAlignment value)
{
    if (value == m_alignment)
        return;
    m_alignment = value;
    setAlignment(toQtAlignment(value));
}

std::optional<Money> TEuroEdit::Amount() const
{
    QString t = text();
    // Thousand separators are stripped and blank text counts as 0, so Amount always parses the
    // same text NormalisedText would.
    t.remove(ThousandSeparator());
    return Money::parse(t.isEmpty() ? QStringLiteral("0") : t);
}

QChar TEuroEdit::FilterKey(QChar Key, const QString& Text, bool SelectionAtStart)
{
    // Typing over a selection that starts at the first character accepts any key, for example a
    // minus sign over a selected whole amount.
    if (SelectionAtStart)
        return Key;
    if (Key == KeyBackspace || Key == KeyEnter || (Key >= u'0' && Key <= u'9'))
        return Key;
    // A second minus is refused, wherever the first one stands.
    if (Key == u'-')
        return Text.contains(u'-') ? QChar() : Key;
    // Either "," or "." becomes the decimal separator, and only one of them is allowed in the
    // text.
    if (Key == u',' || Key == u'.')
        return (Text.contains(u',') || Text.contains(u'.')) ? QChar() : DecimalSeparator();
    return QChar();
}

std::optional<QString> TEuroEdit::NormalisedText(const QString& Text, int Decimals)
{
    QString t = Text.isEmpty() ? QStringLiteral("0") : Text;
    t.remove(ThousandSeparator());
    t = t.trimmed();
    if (!Money::parse(t))
        return std::nullopt;
    // Decimals are clamped to 0 to 4, the places Money holds.
    const int d = qBound(0, Decimals, 4);

    // Rounded on the digits themselves, so a fraction longer than four places is rounded only once.
    const bool negative = t.startsWith(u'-');
    // The sign is removed so rounding works on the magnitude and is applied again by negation,
    // which makes ties round the same way for negative amounts.
    if (negative || t.startsWith(u'+'))
        t.remove(0, 1);
    const qsizetype sep = t.indexOf(DecimalSeparator());
    const QString whole = sep < 0 ? t : t.left(sep);
    const QString fraction = sep < 0 ? QString() : t.mid(sep + 1);
    const QString kept = fraction.left(d);
    const QString rest = fraction.mid(d);

    // For example, "1,235" with 2 decimals gives whole "1", kept "23" and rest "5"; the tie rounds
    // to even on the odd '3', so the result is 1,24. With "1,225" the even '2' stays, giving 1,22.
    const QString truncated = (whole.isEmpty() ? QStringLiteral("0") : whole) + DecimalSeparator() + kept;
    Money m = Money::parse(truncated).value_or(Money());
    if (!rest.isEmpty()) {
        const QChar last = !kept.isEmpty() ? kept.back() : (whole.isEmpty() ? QChar(u'0') : whole.back());
        const bool pastHalf = rest.mid(1).contains(QRegularExpression(QStringLiteral("[1-9]")));
        const bool lastOdd = (last.digitValue() % 2) != 0;
        if (rest[0] > u'5' || (rest[0] == u'5' && (pastHalf || lastOdd))) {
            std::int64_t step = 1;
            // The rounding step is one unit in the last kept place, in raw units: 10^(4 − d). For
            // d = 2 that is 100 raw, which is 0,01.
            for (int i = d; i < 4; ++i)
                step *= 10;
            m += Money::fromRaw(step);
        }
    }
    return (negative ? -m : m).toPlain(d);
}

void TEuroEdit::keyPressEvent(QKeyEvent* e)
{
    const QString typed = e->text();
    // Shortcuts, multi-character text and non-printing keys go straight to QLineEdit, so editing
    // keys and clipboard shortcuts are never filtered.
    const bool shortcut = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (shortcut || typed.size() != 1 || !typed.front().isPrint()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const QChar c = FilterKey(typed.front(), text(), hasSelectedText() && selectionStart() == 0);
    if (c.isNull()) {
        // A refused key is accepted and dropped, so it does not travel on to the parent widget.
        e->accept();
        return;
    }
    if (c == typed.front()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // A mapped key is sent on as a copy of the event carrying the replacement text; for example,
    // "." arrives as the decimal separator.
    QKeyEvent replaced(e->type(), e->key(), e->modifiers(), QString(c), e->isAutoRepeat(), e->count());
    QLineEdit::keyPressEvent(&replaced);
}

void TEuroEdit::focusOutEvent(QFocusEvent* e)
{
    // Another window taking the activation, or a context menu, is not leaving the box.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        DoExit();
    QLineEdit::focusOutEvent(e);
}

std::optional<QString> TEuroEdit::ShownText(const QString& typed) const
{
    // The program-wide PriceDecimals is only read here: 0 means whole euros.
    return NormalisedText(typed, settings().PriceDecimals);
}

QString TEuroEdit::RefusalText(const QString& typed) const
{
    return QLatin1Char('"') + typed + QStringLiteral("\" não pode ser convertido em Euros!");
}

void TEuroEdit::DoExit()
{
    const QString typed = text();
    if (const auto shown = ShownText(typed)) {
        // Valid text is replaced by its normalised form; for example, "2.500,5" with two price
        // decimals becomes "2500,50".
        setText(*shown);
    } else {
        Ui::error(RefusalText(typed));
        // The focus is returned through a zero-time timer, after the current focus change and the
        // message have finished.
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    }
    // Emitted after either outcome, so listeners also hear about refused text.
    Q_EMIT OnExit();
}

// Trailing zeros are dropped, but never below two decimals: for "2,5000" the end stops at the
// separator + 3, giving "2,50"; "-0,1250" gives "-0,125". Text without a separator is returned
// unchanged.
QString TQuantityEdit::Shown(const QString& fourDecimals)
{
    QString t = fourDecimals;
    const qsizetype sep = t.indexOf(DecimalSeparator());
    if (sep < 0)
        return t;
    qsizetype end = t.size();
    while (end > sep + 3 && t[end - 1] == u'0')
        --end;
    return t.left(end);
}

std::optional<QString> TQuantityEdit::ShownText(const QString& typed) const
{
    static_assert(Money::Scale == 10000, "quantities keep four decimals");
    // Always four decimals, whatever settings().PriceDecimals says.
    const std::optional<QString> fixed = NormalisedText(typed, 4);
    return fixed ? std::optional<QString>(Shown(*fixed)) : std::nullopt;
}

QString TQuantityEdit::RefusalText(const QString& typed) const
{
    return QLatin1Char('"') + typed + QStringLiteral("\" não é uma quantidade!");
}
