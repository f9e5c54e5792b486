#pragma once

#include "app/forms/mainmenu.h"

#include <QHash>
#include <QMainWindow>
#include <QTimer>

class QAction;
class QDialog;
class QLabel;
class QToolBar;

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
    QToolBar* tb;

    // The menu item or toolbar button by objectName ("Famlias1", "ToolbarButton977"); nullptr when none.
    QAction* item(const QString& objectName) const;
    // Enables the items whose form, report or till window is there to open; hidden and disabled ones stay so.
    void refreshMenuState();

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
    void showEvent(QShowEvent* e) override;

private:
    void ttcloseTimer();
    void ttlancamentoTimer();
    void buildMenu();
    void buildToolbar();
    bool available(MenuAction action, const QString& target) const;
    void runAction(MenuAction action, const QString& target, Prefill prefill, Listing listing);
    void openForm(const QString& target, Prefill prefill);
    void prefillForm(QDialog* form, Prefill prefill);
    void previewListing(const QString& report, Listing listing);
    void FrontOffice1Click();
    void Lanarjaneladeespera1Click();
    void Fecharjaneladeespera1Click();

    QHash<QString, QAction*> m_items; // by objectName

    QTimer m_ttlancamento;
    QTimer m_ttclose;
};

// The main window of the run.
extern Tmain* mainForm;
