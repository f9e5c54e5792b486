#pragma once

#include <QTimer>
#include <QWidget>

class QLCDNumber;
class QMediaPlayer;
class QVideoWidget;

// The scrolling line of the waiting window, right to left.
class TScrollingText : public QWidget
{
    Q_OBJECT
public:
    explicit TScrollingText(QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString m_text;
    QTimer m_timer;
    int m_offset = 0;
};

// The customer waiting window: the take-a-number counter (small and large), a scrolling message and the
// advertising videos of trailers, on the screen at the horizontal position "Coordenada". Created once per
// run, then only shown and hidden; the number stays between showings.
class Tspot : public QWidget
{
    Q_OBJECT
public:
    explicit Tspot(QWidget* parent = nullptr);
    ~Tspot() override;

    // The run's window: made on first use.
    static Tspot& instance();
    // The run's window if it was made, else nullptr.
    static Tspot* existing();

    // Shows the window (FormShow) or hides it (FormClose).
    void FormShow();
    void FormClose();

    QString number() const { return m_number; }
    // A new number on both displays; with videos the video pauses and comes back 4 s after the last change.
    void setNumber(const QString& number);

    QMediaPlayer* player() const { return m_player; }
    QWidget* pvideo() const { return m_pvideo; }
    QTimer& ttdig() { return m_ttdig; }
    const QStringList& playlist() const { return m_playlist; }
    int playing() const { return m_current; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void ttdigTimer();
    void playFrom(int index);
    void mediaFailed();

    QWidget* m_pvideo;
    QVideoWidget* m_video;
    QMediaPlayer* m_player;
    QLCDNumber* m_maxdig;
    QLCDNumber* m_mindig;
    TScrollingText* m_mensagem;
    QTimer m_ttdig;
    QString m_number = QStringLiteral("000");
    QStringList m_playlist;
    int m_current = -1;
    int m_failedInRow = 0;
    int m_failedAt = -1;
};

// The sales screen's counter buttons ("+", "-", "000"): they act only while the window shows.
void SpotNumberPlus();
void SpotNumberMinus();
void SpotNumberReset();
