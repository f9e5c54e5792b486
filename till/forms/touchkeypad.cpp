/*
 * Builds the widgets of the till's touch dialogs and the keypad dialog they share. The free
 * functions in Touch make keys, LED displays, labels and lists. Their look comes from
 * styleDialog's sheet, matched by object name and by the heading, refusal and led properties they
 * set. KeypadDialog lays out a grid of keys and sends both taps and keyboard keys to the same
 * digitKey, backKey, clearKey, okKey and extraKey hooks, so a subclass writes each action once.
 * StepKeypadDialog routes the digit, back and clear hooks into its StepEntry and then calls
 * refresh().
 */
#include "till/forms/touchkeypad.h"

#include "app/fonts.h"
#include "app/text.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Touch {

QPushButton* key(QWidget* parent, const QString& name, const QString& caption, int width, int height)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    // With autoDefault off no key becomes the dialog's default button, so Enter is left to the
    // dialog's own key handling rather than pressing whichever key was last touched.
    b->setAutoDefault(false);
    b->setMinimumSize(width, height);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return b;
}

QLabel* led(QWidget* parent, const QString& name, int chars, int pointSize)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    const QFont f = Fonts::mono(pointSize, true);
    l->setFont(f);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // No indent beside the padding: the room below is reckoned for the figures alone.
    l->setIndent(0);
    l->setTextFormat(Qt::PlainText);
    l->setProperty("led", true);
    // The dialog's style sheet would otherwise override the font size.
    l->setStyleSheet(
        QStringLiteral("font-family: \"%1\"; font-size: %2pt; font-weight: bold;").arg(f.family()).arg(pointSize));
    const QFontMetrics fm(f);
    // The extra 28 and 16 pixels leave room for the led rule in styleDialog's sheet. Across, that
    // is 10px padding and a 2px border on each side (24); down, 4px padding and the border on each
    // side (12); a little air is added to both. Example: eight characters give the width of
    // "00000000" plus 28.
    l->setMinimumWidth(fm.horizontalAdvance(QString(chars, u'0')) + 28);
    l->setMinimumHeight(fm.height() + 16);
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return l;
}

void setLed(QLabel* led, const QString& text, int chars)
{
    led->setText(PadLeft(text, chars));
}

QLabel* heading(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    // The look comes from the heading property rule in styleDialog's sheet, not from a font set on
    // the label.
    l->setProperty("heading", true);
    return l;
}

QLabel* caption(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return l;
}

QLabel* note(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

QLabel* refusalLabel(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("lberr"));
    l->setProperty("refusal", true);
    l->setWordWrap(true);
    // Keeping its size while hidden means showing or hiding the refusal never moves the rest of
    // the layout.
    QSizePolicy keep = l->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    l->setSizePolicy(keep);
    l->hide();
    return l;
}

void styleDialog(QDialog* dialog)
{
    // Rules pick buttons by object name, so a button gets the OK or cancel look only under one of
    // the names listed here: btok and btcancel come from buildKeypad, bok and bcancel from the
    // touch pad. Property rules apply when the widget is polished, so the property has to be set
    // before then.
    dialog->setStyleSheet(QStringLiteral(
        "QDialog { background: #e9edf1; }"
        "QLabel { font-size: 12pt; }"
        "QLabel[heading=\"true\"] { font-size: 17pt; font-weight: bold; color: #1d3f66; }"
        "QLabel[refusal=\"true\"] { font-size: 13pt; font-weight: bold; color: #d00000; }"
        "QLabel[led=\"true\"] { background: #0d1a0d; color: #4dff4d; border: 2px inset #4a4a4a;"
        " padding: 4px 10px; }"
        "QLabel#prodname { font-size: 14pt; font-weight: bold; color: #222; }"
        "QPushButton { font-size: 17pt; font-weight: bold; color: #1c2833; border: 1px solid #7b8896;"
        " border-radius: 6px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff,"
        " stop:1 #d3dae2); }"
        "QPushButton:pressed { background: #aab8c6; }"
        "QPushButton:disabled { color: #9aa3ad; background: #e4e7ea; }"
        "QPushButton#btok, QPushButton#btdok, QPushButton#bok { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
        "stop:0 #6fcf6f,"
        " stop:1 #2e8b2e); color: white; }"
        "QPushButton#btok:pressed, QPushButton#btdok:pressed, QPushButton#bok:pressed { background: #23702a; }"
        "QPushButton#btcancel, QPushButton#btdcancel, QPushButton#btcancel2, QPushButton#btcancelar, "
        "QPushButton#bcancel {"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f08a8a, stop:1 #c03434); color: white; }"
        "QTableWidget, QListWidget { font-size: 15pt; background: white; }"
        "QTableWidget::item:selected, QListWidget::item:selected { background: #1d5fa8; color: white; }"));
}

namespace {

// The text broken into lines no wider than `width` at its spaces; empty when a word alone is wider.
QString wrapped(const QFontMetrics& fm, const QString& text, int width)
{
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n')) {
        QString line;
        for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            // One word wider than the room can never fit at this font size, so the whole wrap
            // fails and the caller tries a smaller size.
            if (fm.horizontalAdvance(word) > width)
                return QString();
            const QString longer = line.isEmpty() ? word : line + u' ' + word;
            if (fm.horizontalAdvance(longer) <= width) {
                line = longer;
            } else {
                // The line pushed here is never empty, because the word that overflowed it fits on
                // an empty line by the check above. Example: with room for "ab cd" but not "ab cd
                // ef", the text "ab cd ef" comes back as "ab cd" and "ef".
                lines << line;
                line = word;
            }
        }
        // Each paragraph ends with its last line, so a blank paragraph between two newlines stays
        // as an empty line.
        lines << line;
    }
    return lines.join(u'\n');
}

} // namespace

FittedCaption fitCaption(QFont font, const QString& caption, QSize room, int pointSize)
{
    // This is the answer when no size fits down: the caption as given if no size ever fit across,
    // else the wrap at the smallest size that fit across, always at 7 points. A pointSize below 7
    // skips the loop, and an empty caption never wraps to text, so both come back unchanged at 7.
    FittedCaption fitted{caption, 7};
    for (int size = pointSize; size >= 7; --size) {
        font.setPointSize(size);
        const QFontMetrics fm(font);
        const QString text = wrapped(fm, caption, room.width());
        // Lines are counted from the newlines, and the wrap fits when their count times the line
        // spacing is within the room's height. Example: three lines at 18px spacing need 54px, so
        // a 40px room makes the loop try the next smaller size.
        if (!text.isEmpty() && (text.count(u'\n') + 1) * fm.lineSpacing() <= room.height())
            return {text, size};
        if (!text.isEmpty())
            fitted.text = text;
    }
    return fitted;
}

void setLeastSize(QWidget* window, int width, int height)
{
    // A minimum of its own replaces the layout's, and a window first opens at two thirds of the screen at most:
    // on a 1024 × 768 till the keys were squeezed below their size and cut. The style sheet's fonts count.
    window->ensurePolished();
    QSize least(width, height);
    // The layout's total minimum includes its margins and spacing, and the larger value wins in
    // each direction. Example: a 600 × 400 request with a layout needing 700 × 350 gives 700 ×
    // 400.
    if (const QLayout* l = window->layout())
        least = least.expandedTo(l->totalMinimumSize());
    window->setMinimumSize(least);
}

void setUpList(QTableWidget* list, const QString& column, int rowHeight)
{
    list->setObjectName(QStringLiteral("lista"));
    list->setHorizontalHeaderLabels({column});
    list->horizontalHeader()->hide();
    list->verticalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    list->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Whole-row, single selection with no editing makes currentRow the one chosen entry, which
    // listWithArrows moves.
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

QHBoxLayout* listWithArrows(QWidget* parent, QTableWidget* list, int keySize)
{
    // The move stays inside the list. At the first row ▲ does nothing; with no current row (−1), ▼
    // goes to row 0 while ▲ asks for −2 and is ignored.
    auto move = [list](int step) {
        const int row = list->currentRow() + step;
        if (row >= 0 && row < list->rowCount())
            list->setCurrentCell(row, 0);
    };
    auto* up = key(parent, QStringLiteral("btlistup"), QStringLiteral("▲"), keySize, keySize);
    auto* down = key(parent, QStringLiteral("btlistdown"), QStringLiteral("▼"), keySize, keySize);
    // The connections use parent as context, so they end when the parent is destroyed; the lambdas
    // hold only the list pointer.
    QObject::connect(up, &QPushButton::clicked, parent, [move] { move(-1); });
    QObject::connect(down, &QPushButton::clicked, parent, [move] { move(1); });
    auto* arrows = new QVBoxLayout;
    arrows->addWidget(up);
    arrows->addStretch();
    arrows->addWidget(down);
    auto* row = new QHBoxLayout;
    row->addWidget(list, 1);
    row->addLayout(arrows);
    return row;
}

// The label and the timer are both children of parent, which owns them; Refusal holds plain
// pointers and deletes nothing.
Refusal::Refusal(QWidget* parent, const QString& text)
    : m_label(refusalLabel(parent, text)), m_timer(new QTimer(parent))
{
    m_timer->setObjectName(QStringLiteral("tt"));
    m_timer->setInterval(2000);
    m_timer->setSingleShot(true);
    QObject::connect(m_timer, &QTimer::timeout, m_label, &QLabel::hide);
}

void Refusal::show()
{
    QApplication::beep();
    m_label->show();
    // Starting the single-shot timer again restarts it, so repeated refusals keep the label up
    // until 2000 ms after the last one.
    m_timer->start();
}

} // namespace Touch

KeypadDialog::KeypadDialog(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    Touch::styleDialog(this);
}

void KeypadDialog::placeBesideKeypad(QLayout* left, const QString& extraName, const QString& extraCaption)
{
    // This becomes the dialog's top-level layout. `left` takes the stretch, so the keypad keeps
    // its own size when the window widens.
    auto* main = new QHBoxLayout(this);
    main->setContentsMargins(16, 16, 16, 16);
    main->setSpacing(18);
    main->addLayout(left, 1);
    main->addWidget(buildKeypad(extraName, extraCaption));
}

QWidget* KeypadDialog::buildKeypad(const QString& extraName, const QString& extraCaption, const QString& okCaption,
                                   const QString& cancelCaption)
{
    auto* pad = new QWidget(this);
    auto* g = new QGridLayout(pad);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(6);
    for (int d = 1; d <= 9; ++d) {
        auto* b = Touch::key(pad, QStringLiteral("bt%1").arg(d), QString::number(d));
        // Digits sit as on a calculator, at row 2 − (d − 1)/3 and column (d − 1) % 3: 7, 8 and 9
        // on row 0, 4, 5 and 6 on row 1, and 1, 2 and 3 on row 2. Example: d = 5 goes to row 1,
        // column 1.
        g->addWidget(b, 2 - (d - 1) / 3, (d - 1) % 3);
        connect(b, &QPushButton::clicked, this, [this, d] { digitKey(d); });
    }
    auto* b0 = Touch::key(pad, QStringLiteral("bt0"), QStringLiteral("0"));
    connect(b0, &QPushButton::clicked, this, [this] { digitKey(0); });
    // Without an extra key, 0 spans the first two columns of row 3; with one, the extra key takes
    // column 1.
    if (extraName.isEmpty()) {
        g->addWidget(b0, 3, 0, 1, 2);
    } else {
        g->addWidget(b0, 3, 0);
        auto* x = Touch::key(pad, extraName, extraCaption);
        g->addWidget(x, 3, 1);
        connect(x, &QPushButton::clicked, this, [this] { extraKey(); });
    }
    auto* back = Touch::key(pad, QStringLiteral("bt00"), QStringLiteral("<"));
    g->addWidget(back, 3, 2);
    connect(back, &QPushButton::clicked, this, [this] { backKey(); });
    auto* c = Touch::key(pad, QStringLiteral("btc"), QStringLiteral("C"));
    g->addWidget(c, 0, 3);
    connect(c, &QPushButton::clicked, this, [this] { clearKey(); });
    // Wide enough for "Cancelar" in the keys' large bold type, with air on both sides.
    auto* cancel = Touch::key(pad, QStringLiteral("btcancel"), cancelCaption, 140);
    g->addWidget(cancel, 1, 3);
    // Cancelar rejects the dialog directly and has no hook for subclasses.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* ok = Touch::key(pad, QStringLiteral("btok"), okCaption, 140);
    // OK spans rows 2 and 3 of the fourth column, under C on row 0 and Cancelar on row 1.
    g->addWidget(ok, 2, 3, 2, 1);
    connect(ok, &QPushButton::clicked, this, [this] { okKey(); });
    return pad;
}

void KeypadDialog::previewKeysOf(QWidget* w)
{
    // With the dialog as the filter, key presses on w reach handleKey first. Keys it does not take
    // go on to w as usual, so a list keeps its own arrow keys.
    w->installEventFilter(this);
}

bool KeypadDialog::handleKey(QKeyEvent* e)
{
    // Named keys are checked first, so Backspace, Enter and Esc act by key code whatever text they
    // carry.
    switch (e->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        backKey();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        okKey();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        break;
    }
    const QString t = e->text();
    // Only a single character of text counts; keys with no text or with more than one character go
    // back unhandled.
    if (t.size() != 1)
        return false;
    const QChar c = t.at(0);
    if (c >= u'0' && c <= u'9') {
        digitKey(c.unicode() - u'0');
        return true;
    }
    if (c == u'C' || c == u'c') {
        clearKey();
        return true;
    }
    // Anything else is offered to the subclass. A false answer leaves the key to QDialog's
    // handling or to the filtered control.
    return extraChar(c);
}

void KeypadDialog::keyPressEvent(QKeyEvent* e)
{
    if (!handleKey(e))
        QDialog::keyPressEvent(e);
}

bool KeypadDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows a key that handleKey used, so the watched control never sees it.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

StepKeypadDialog::StepKeypadDialog(int decimals, int limit, QWidget* parent)
    : KeypadDialog(parent), m_entry(decimals, limit)
{
}

void StepKeypadDialog::digitKey(int d)
{
    // Each key changes the entry first and then calls refresh(), so the display always shows the
    // entry after the change.
    m_entry.digit(d);
    refresh();
}

void StepKeypadDialog::backKey()
{
    m_entry.back();
    refresh();
}

void StepKeypadDialog::clearKey()
{
    m_entry.clear();
    refresh();
}
