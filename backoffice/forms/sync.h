#pragma once

#include <QDialog>

class QProgressBar;

// The start-up import from the invoicing database, behind a small borderless wait window. Any failure turns
// the link off for the rest of the run, closes the window and is shown.
class Tsync : public QDialog
{
    Q_OBJECT
public:
    explicit Tsync(QWidget* parent = nullptr);

    QProgressBar* progress;

    // The work itself; the timer of the first showing runs it once.
    void ttTimer();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool m_started = false;
};
