#pragma once

#include "app/controls/ezform.h"

#include <QDialog>
#include <functional>

class QLabel;
class QTableWidget;

// "Videos publicitários": the list of the waiting window's videos, with add, modify and remove.
class Ttrailers : public QDialog
{
    Q_OBJECT
public:
    explicit Ttrailers(QWidget* parent = nullptr);
    QTableWidget* lista() const { return m_lista; }

    void add();
    void modify();
    void remove();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void fill(int focusId = -1, int focusRow = -1);

    QTableWidget* m_lista;
};

// "Filme publicitário": the path of one video, chosen in a file dialog and tried on a player first.
class Tedittrailers : public TcsEZForm
{
    Q_OBJECT
public:
    // `id` 0 adds a row.
    Tedittrailers(int id, const QString& path, QWidget* parent = nullptr);
    int savedId() const { return m_id; }
    QLabel* caminho() const { return m_caminho; }

    // Whether the player can open the file; waits a few seconds at most.
    using FileTester = std::function<bool(const QString& path)>;
    static bool TryMedia(const QString& path);
    void setFileTester(FileTester t) { m_tester = std::move(t); }
    // The file chosen: shown when it plays, else "Formato não suportado!".
    void chooseFile(const QString& path);
    void confirmarClick();

private:
    int m_id;
    QLabel* m_caminho;
    FileTester m_tester = &Tedittrailers::TryMedia;
};
