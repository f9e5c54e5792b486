#pragma once

#include "app/backup.h"

#include <QDialog>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QWidget;

// "Cópias de Segurança": the backup run, or the restore of a chosen file, and the technician's hidden
// panel that rebuilds the template file. Made by one of its two constructors.
class Tmakebackup2 : public QDialog
{
    Q_OBJECT
public:
    static Tmakebackup2* CreateForBackup(QWidget* owner);
    static Tmakebackup2* CreateForRestore(QWidget* owner);

    // The shop folder (the program's current folder unless a test says otherwise) and the database.
    QString folder;
    Db server;
    // Picks the file to restore; tests replace the dialog.
    std::function<QString()> chooseRestoreFile;
    Backup::Observer traceOnly; // the debug trace, when it is on

    QLabel* Label1;
    QPushButton* Button1;
    QPushButton* btimport;
    QPushButton* sair;
    QGroupBox* GroupBox1;
    QLabel* Label2;
    QProgressBar* ProgressBar1;
    QProgressBar* Animate1;
    QPushButton* Button2;

    // The technician's panel.
    QWidget* Panel1;
    QListWidget* ListBox1;          // on the server, not yet assigned
    QListWidget* ListBox2;          // never copied
    QListWidget* ListBox3;          // copied whole
    QTableWidget* ValueListEditor1; // copied by date, with the date column
    QPlainTextEdit* backupscript;
    QLineEdit* edt_cnorigem;
    QLineEdit* edt_cndestino;

    void Button1Click();  // the backup run
    void btimportClick(); // the restore run
    void Button2Click();  // opens the technician's panel
    void Button11Click(); // "Activar": fills the lists
    void Button6Click();  // "Criar SCRIPT e MDB"

protected:
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    explicit Tmakebackup2(QWidget* owner);
    void setRunning(bool on);
    Backup::Observer observer();
    void moveSelected(QListWidget* from, QListWidget* to);
    void moveToDates();
    void moveBackFromDates();

    bool m_running = false;
};
