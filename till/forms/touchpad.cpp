/*
 * Builds an on-screen keyboard at fixed pixel positions and collects the text typed on it or on a
 * physical keyboard. The constructor places the visor, the character keys, the layer keys and the
 * closing keys. ShowKeyLayer writes each character key's caption and its char property from
 * PadKeys, and a tap adds that property's text. Each non-spontaneous show resets the text to the
 * starting one and clears the answer, so ask() gives the text only when OK ended that run and
 * nothing after Cancelar or Esc.
 */
#include "till/forms/touchpad.h"

#include "app/fonts.h"
#include "till/forms/touchkeypad.h"
#include "till/touchentry.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace {

// A key is 52px wide and the 54px pitch leaves 2px between keys; rows start 9px from the left
// edge.
constexpr int Left = 9;
constexpr int Pitch = 54;
constexpr int KeyW = 52;
constexpr int KeyH = 52;

} // namespace

TouchPad::TouchPad(const QString& text, QWidget* parent, bool memo)
    : QDialog(parent), m_visor(new QLabel(this)), m_memo(memo), m_start(text)
{
    setModal(true);
    Touch::styleDialog(this);
    setWindowTitle(QStringLiteral("."));
    // Fonts on the widgets themselves: they outrank the dialog's style sheet.
    const QString smallKey = QStringLiteral("font-size: 16px;");
    m_visor->setStyleSheet(QStringLiteral("background: white; color: black; border: 1px solid #5a6672;"
                                          " font-family: '%1'; font-size: 20px; font-weight: bold; padding: 2px 6px;")
                               .arg(Fonts::sansFamily()));

    const int visorH = memo ? 80 : 40;
    m_visor->setObjectName(QStringLiteral("visor"));
    m_visor->setTextFormat(Qt::PlainText);
    // The 646px width is twelve pitches less the last 2px gap, and the fixed dialog width of 664
    // adds the 9px margin on both sides.
    m_visor->setGeometry(Left, 10, 646, visorH);
    m_visor->setAlignment(memo ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter);
    m_visor->setWordWrap(memo);

    const int top = 10 + visorH + 8;
    const QString rowLetters = QStringLiteral("ABCDE");
    for (int row = 0; row < PadKeys::Rows; ++row) {
        for (int col = 1; col <= PadKeys::Columns; ++col) {
            const QRect r(Left + (col - 1) * Pitch, top + row * Pitch, KeyW, KeyH);
            if (row == 0 && col == PadKeys::Columns) {
                auto* back = Touch::key(this, QStringLiteral("BackSP"), QStringLiteral("<<"), KeyW, KeyH);
                back->setGeometry(r);
                connect(back, &QPushButton::clicked, this, &TouchPad::backSpace);
                continue;
            }
            const QString name = rowLetters.at(row) + QString::number(col);
            auto* k = Touch::key(this, name, QString(), KeyW, KeyH);
            k->setStyleSheet(QStringLiteral("font-size: 28px;"));
            k->setGeometry(r);
            m_keys.insert(name, k);
            // Keys read their char property at click time, so a key types whatever the current
            // layer put on it; a single space marks a key with nothing on that layer.
            connect(k, &QPushButton::clicked, this, [this, k] {
                const QString c = k->property("char").toString();
                if (c != QLatin1String(" "))
                    append(c);
            });
        }
    }

    // Bottom row: the five layer keys, space, and ENTER or OK/Cancelar.
    int y = top + PadKeys::Rows * Pitch;
    const int bottomH = memo ? 57 : KeyH;
    struct Layer
    {
        const char* name;
        QString caption;
        int layer;
    };
    const Layer layers[] = {{"bsym", QStringLiteral("123"), 5},
                            {"BCAP", QStringLiteral("CAP"), 2},
                            {"bsymcap", QStringLiteral("ÁÚ"), 3},
                            {"bnorm", QStringLiteral("cap"), 1},
                            {"bsymnorm", QStringLiteral("áú"), 4}};
    int x = Left;
    for (const auto& l : layers) {
        auto* b = Touch::key(this, QString::fromLatin1(l.name), l.caption, KeyW, bottomH);
        b->setGeometry(x, y, KeyW, bottomH);
        b->setStyleSheet(smallKey);
        const int layer = l.layer;
        connect(b, &QPushButton::clicked, this, [this, layer] { ShowKeyLayer(layer); });
        x += Pitch;
    }
    // The five layer keys take 5 × 54 = 270px. In the one-line pad the 162px space ends at 9 + 270
    // + 162 = 441, where OK starts, and Cancelar starts at 549 and ends at 655, the visor's right
    // edge. In the memo pad the 270px space leaves 549 for ENTER and moves OK and Cancelar to a
    // row of their own.
    const int spaceW = memo ? 270 : 162;
    auto* space = Touch::key(this, QStringLiteral("BSPACE"), QStringLiteral("Espaço"), spaceW - 2, bottomH);
    space->setGeometry(x, y, spaceW - 2, bottomH);
    connect(space, &QPushButton::clicked, this, [this] { append(QStringLiteral(" ")); });
    x += spaceW;

    auto* ok = Touch::key(this, QStringLiteral("bok"), QStringLiteral("OK"), 106, bottomH);
    auto* cancel = Touch::key(this, QStringLiteral("bcancel"), QStringLiteral("Cancelar"), 106, bottomH);
    space->setStyleSheet(smallKey);
    ok->setStyleSheet(smallKey);
    cancel->setStyleSheet(smallKey);
    connect(ok, &QPushButton::clicked, this, &TouchPad::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (memo) {
        auto* enter = Touch::key(this, QStringLiteral("BTENTER"), QStringLiteral("ENTER"), 106, bottomH);
        enter->setGeometry(x, y, 106, bottomH);
        enter->setStyleSheet(smallKey);
        // ENTER adds a CR LF pair, which the visor shows as one line break.
        connect(enter, &QPushButton::clicked, this, [this] { append(QStringLiteral("\r\n")); });
        y += bottomH + 6;
        ok->setGeometry(Left + 646 - 2 * 108, y, 106, KeyH);
        cancel->setGeometry(Left + 646 - 108, y, 106, KeyH);
        setFixedSize(664, y + KeyH + 10);
    } else {
        ok->setGeometry(x, y, 106, bottomH);
        cancel->setGeometry(x + 108, y, 106, bottomH);
        setFixedSize(664, y + bottomH + 10);
    }
    // Layer 1 is set here, so every key has a caption before the first show.
    ShowKeyLayer(1);
}

void TouchPad::ShowKeyLayer(int layer)
{
    const QString rowLetters = QStringLiteral("ABCDE");
    for (int row = 0; row < PadKeys::Rows; ++row) {
        for (int col = 1; col <= PadKeys::Columns; ++col) {
            QPushButton* k = m_keys.value(rowLetters.at(row) + QString::number(col));
            if (!k)
                continue; // A12 is the back-space key
            const QChar c = PadKeys::caption(layer, row, col);
            k->setProperty("char", QString(c));
            // An & on a button marks a shortcut letter, so it is doubled to show as itself.
            k->setText(c == u'&' ? QStringLiteral("&&") : QString(c));
        }
    }
}

void TouchPad::showEvent(QShowEvent* e)
{
    // Only shows the program asks for reset the text; a spontaneous show from the window system,
    // such as restoring a minimized window, keeps what was typed.
    if (!e->spontaneous()) {
        m_text = m_start;
        m_answer.reset();
        refresh();
    }
    QDialog::showEvent(e);
}

void TouchPad::refresh()
{
    QString shown = m_text;
    // m_text keeps the CR LF pairs for the answer; only the visor sees plain newlines.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_visor->setText(shown);
}

void TouchPad::append(const QString& s)
{
    m_text += s;
    refresh();
}

void TouchPad::backSpace()
{
    if (!m_text.isEmpty())
        m_text.chop(1);
    refresh();
}

void TouchPad::ok()
{
    m_answer = m_text;
    accept();
}

std::optional<QString> TouchPad::ask(const QString& title)
{
    // An empty title keeps the title the pad already has.
    if (!title.isEmpty())
        setWindowTitle(title);
    exec();
    // m_answer holds a value only when ok() ran during this exec.
    return m_answer;
}

void TouchPad::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    // Return and Enter end the pad with OK even in the memo pad; a line break comes only from the
    // on-screen ENTER key.
    case Qt::Key_Backspace:
        backSpace();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ok();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        break;
    }
    QString s;
    // Each printable character passes through typed() before it is added, so a subclass can change
    // what the keyboard sends.
    for (QChar c : e->text()) {
        if (c.isPrint())
            s += typed(c);
    }
    // Keys with no printable text, such as arrows or function keys, go to QDialog.
    if (s.isEmpty()) {
        QDialog::keyPressEvent(e);
        return;
    }
    append(s);
}
