/*
 * Customer waiting window, kept as one window per run in a file-static pointer and made on the
 * first instance() call. FormShow reloads the trailer paths when videos are enabled and plays them
 * once in order. Each end of media moves to the next item, and each failing file is skipped. When
 * as many files in a row have failed as the list holds, the video area is hidden. setNumber writes
 * the counter on both LCDs and, while there are videos, hides the video until the single-shot
 * timer fires. The run flags SpotCreated, SpotShowing and SpotHasVideos are kept in step with the
 * window.
 */
#include "till/forms/spot.h"

#include "app/db.h"
#include "app/fonts.h"
#include "app/globals.h"
#include "app/settings.h"
#include "app/ui.h"
#include "till/trailers.h"
#include "till/waitcounter.h"

#include <QAudioOutput>
#include <QCloseEvent>
#include <QLCDNumber>
#include <QMediaPlayer>
#include <QPainter>
#include <QUrl>
#include <QVideoWidget>

namespace {

Tspot*& theSpot()
{
    // The destructor clears this pointer, so existing() does not return a destroyed window.
    static Tspot* spot = nullptr;
    return spot;
}

QLCDNumber* display(QWidget* parent, const char* name, const QRect& r)
{
    // Three digits, matching the "000" it starts with.
    auto* d = new QLCDNumber(3, parent);
    d->setObjectName(QLatin1String(name));
    d->setGeometry(r);
    d->setSegmentStyle(QLCDNumber::Filled);
    d->setFrameShape(QFrame::NoFrame);
    d->setStyleSheet(QStringLiteral("color: #ffd000; background: transparent;"));
    d->display(QStringLiteral("000"));
    return d;
}

} // namespace

TScrollingText::TScrollingText(QWidget* parent) : QWidget(parent)
{
    // The text moves 4 px every 30 ms, about 133 px a second.
    m_timer.setInterval(30);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_offset += 4;
        update();
    });
    QFont f(Fonts::sansFamily());
    f.setPixelSize(96);
    f.setBold(true);
    setFont(f);
}

void TScrollingText::setText(const QString& text)
{
    m_text = text;
    m_offset = 0;
    update();
}

void TScrollingText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = fontMetrics().horizontalAdvance(m_text);
    // The offset wraps every w + width() pixels: the text enters at the right edge and is gone
    // once its end passes 0. With a width of 826 and text 1000 wide, offset 0 gives x = 826,
    // offset 1000 gives x = -174, and offset 1826 is back to x = 826.
    const int x = width() - m_offset % (w + width());
    // The baseline sits so the text's ascent and descent are centred in the widget's height.
    const int y = (height() + fontMetrics().ascent() - fontMetrics().descent()) / 2;
    // The translucent shadow is drawn first, 4 px down and right, so the cyan text lies over it.
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(x + 4, y + 4, m_text);
    p.setPen(QColor(0, 255, 255));
    p.drawText(x, y, m_text);
}

Tspot::Tspot(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_pvideo(new QWidget(this)),
      m_video(new QVideoWidget(m_pvideo)), m_player(new QMediaPlayer(this))
{
    setObjectName(QStringLiteral("spot"));
    setWindowTitle(QStringLiteral("Espera"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 128));
    setPalette(pal);
    setFixedSize(1024, 768);

    m_maxdig = display(this, "maxdig", QRect(0, 20, 1024, 561));
    m_pvideo->setObjectName(QStringLiteral("pvideo"));
    m_pvideo->setGeometry(0, 0, 1024, 638);
    m_video->setGeometry(0, 0, 1024, 638);
    m_video->setAspectRatioMode(Qt::IgnoreAspectRatio);
    m_pvideo->hide();
    m_mindig = display(this, "mindig", QRect(0, 656, 176, 97));
    m_mensagem = new TScrollingText(this);
    m_mensagem->setObjectName(QStringLiteral("mensagem"));
    m_mensagem->setGeometry(190, 640, 826, 122);

    auto* audio = new QAudioOutput(this);
    audio->setVolume(0.5f);
    m_player->setAudioOutput(audio);
    m_player->setVideoOutput(m_video);
    // EndOfMedia advances, and stepping past the last item stops the player. InvalidMedia counts
    // as a failure. BufferedMedia means a file really plays, so it clears the run of failures.
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia)
            playFrom(m_current + 1);
        else if (s == QMediaPlayer::InvalidMedia)
            mediaFailed();
        else if (s == QMediaPlayer::BufferedMedia)
            m_failedInRow = 0;
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this] { mediaFailed(); });

    // Single shot and restarted by every setNumber, so only the last change's 4 s count.
    m_ttdig.setSingleShot(true);
    m_ttdig.setInterval(4000);
    connect(&m_ttdig, &QTimer::timeout, this, &Tspot::ttdigTimer);
}

Tspot::~Tspot()
{
    // Only the registered window clears the pointer; destroying any other Tspot leaves it in
    // place.
    if (theSpot() == this)
        theSpot() = nullptr;
}

Tspot& Tspot::instance()
{
    // Made without a parent, as its own top-level window.
    if (!theSpot())
        theSpot() = new Tspot;
    return *theSpot();
}

Tspot* Tspot::existing()
{
    return theSpot();
}

void Tspot::FormShow()
{
    RunState& r = run();
    r.SpotCreated = true;
    move(settings().WaitCoordinate, 0);
    // Every showing starts over with a fresh playlist and failure count, so trailers changed
    // between showings are picked up.
    m_player->stop();
    m_playlist.clear();
    m_current = -1;
    m_failedInRow = 0;
    r.SpotHasVideos = false;
    if (settings().VideosEnabled) {
        Ui::guarded([this] {
            for (const Trailers::Trailer& t : Trailers::List(Db(QStringLiteral("cn"))))
                m_playlist << t.caminho;
        });
    }
    if (!m_playlist.isEmpty()) {
        r.SpotHasVideos = true;
        m_pvideo->show();
        playFrom(0);
    } else {
        m_pvideo->hide();
    }
    m_mensagem->setText(settings().WaitWindowMessage);
    m_mensagem->start();
    show();
    r.SpotShowing = true;
}

void Tspot::FormClose()
{
    if (m_pvideo->isVisible()) {
        m_player->stop();
        m_playlist.clear();
    }
    // Stops a pending resume, so the video does not come back while the window is hidden.
    m_ttdig.stop();
    m_mensagem->stop();
    run().SpotShowing = false;
    hide();
}

void Tspot::closeEvent(QCloseEvent* e)
{
    // Closing only hides: the same window, with its number, shows again next time.
    e->ignore();
    FormClose();
}

void Tspot::playFrom(int index)
{
    // The list plays once through, as the player was told to play each item once.
    if (index < 0 || index >= m_playlist.size()) {
        m_player->stop();
        return;
    }
    m_current = index;
    // A new item clears the marker so that a failure of its own still counts.
    m_failedAt = -1;
    m_player->setSource(QUrl::fromLocalFile(m_playlist[index]));
    m_player->play();
}

void Tspot::mediaFailed()
{
    // The player may report one file's failure several times: it counts once.
    if (m_current < 0 || m_current >= m_playlist.size() || m_failedAt == m_current)
        return;
    m_failedAt = m_current;
    // One warning per file that cannot play, then the next one; a list that cannot play at all leaves the
    // window without videos.
    qWarning("Tavix: o vídeo \"%s\" não pode ser reproduzido: %s", qUtf8Printable(m_playlist[m_current]),
             qUtf8Printable(m_player->errorString()));
    // With three files, the first two failures in a row skip ahead and the third hides the video;
    // a file that buffers in between starts the count again.
    if (++m_failedInRow >= m_playlist.size()) {
        m_player->stop();
        m_pvideo->hide();
        run().SpotHasVideos = false;
        return;
    }
    // Queued so the next source is set after the player's signal handling returns, not inside it.
    QTimer::singleShot(0, this, [this, next = m_current + 1] { playFrom(next); });
}

void Tspot::setNumber(const QString& number)
{
    m_number = number;
    m_mindig->display(number);
    m_maxdig->display(number);
    // Without videos only the two displays change.
    if (run().SpotHasVideos) {
        m_player->pause();
        m_pvideo->hide();
        m_ttdig.start();
    }
}

void Tspot::ttdigTimer()
{
    m_ttdig.stop();
    if (run().SpotHasVideos) {
        m_pvideo->show();
        m_player->play();
    }
}

namespace {

void changeNumber(QString (*change)(const QString&))
{
    Tspot* s = Tspot::existing();
    // Does nothing while the window was never made or is hidden. Otherwise the new number is
    // computed from the one shown now.
    if (!run().SpotShowing || !s)
        return;
    s->setNumber(change(s->number()));
}

} // namespace

void SpotNumberPlus()
{
    changeNumber(&WaitCounter::Next);
}
void SpotNumberMinus()
{
    changeNumber(&WaitCounter::Previous);
}
void SpotNumberReset()
{
    // Reset ignores the current number; the lambda captures nothing, so it converts to the
    // function pointer that changeNumber takes.
    changeNumber([](const QString&) { return WaitCounter::Reset(); });
}
