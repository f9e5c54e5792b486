#pragma once

#include <QMainWindow>
#include <QTimer>

class QLabel;

// The background picture: drawn centred on white.
class TBackgroundFill : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap m_picture;
};

// The program's main window. The start-up runs before it shows; in back-office mode it then stays open
// until the user closes it, and closing it ends the program.
class Tmain : public QMainWindow
{
    Q_OBJECT
public:
    explicit Tmain(QWidget* parent = nullptr);

    TBackgroundFill* panofundo;
    QLabel* loginPanel; // third panel of the status bar: the signed-in login

    // Loads a picture file as the background; one that does not load leaves it white.
    void setBackground(const QString& file);

    QTimer* ttlancamento() { return &m_ttlancamento; }
    QTimer* ttclose() { return &m_ttclose; }

    // The start-up sequence, run once when the program starts.
    void FormShow();

Q_SIGNALS:
    // The window has closed: the program ends.
    void closed(int exitCode);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void ttcloseTimer();

    QTimer m_ttlancamento;
    QTimer m_ttclose;
};

// The main window of the run.
extern Tmain* mainForm;
