#pragma once

#include "app/controls/datefield.h"
#include "app/controls/ezform.h"
#include "app/db.h"
#include "masterdata/suppliernotes.h"

class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
class TAlignEdit;

// What the delivery and the return note editors share: the internal document with its supplier, the
// supplier's own document, the grid of lines with add / modify / remove, and the save. The lines live in
// the editor (each derived editor holds its own list), so two workstations never see each other's.
class TSupplierNoteEditor : public TcsEZForm
{
    Q_OBJECT
public:
    struct Texts
    {
        QString caption, newHelp, okCaption;
        QStringList columns;
        QList<int> rightAligned;     // the grid's number columns
        bool deleteAnywhere = false; // Delete removes a line whatever has the focus
    };
    TSupplierNoteEditor(SupplierNoteKind kind, const Texts& texts, const SupplierNoteHeader* loaded, QWidget* parent);

    TAlignEdit* numero;
    TDateField* data;
    QToolButton* getdata;
    TAlignEdit* cliente;
    QToolButton* getcliente;
    QLabel* nome;
    TAlignEdit* numforn;
    TDateField* dataguia;
    QToolButton* SpeedButton1;
    QTableWidget* lista;
    QPushButton* btadd;
    QPushButton* btmod;
    QPushButton* btdel;
    QPushButton* btok;
    QPushButton* cancelar;

    bool DocumentSaved = false;
    int CurrentCode = 0; // the saved note's number

    void btaddClick();
    void btmodClick();
    void btdelClick();
    // Saves the note; false when a check or the database stopped it.
    bool save();
    void btokClick();
    void getclienteClick();
    void getdataClick();
    // The supplier typed: its name, or "Fornecedor desconhecido!".
    std::optional<QString> clienteExit(const QString& text);
    int supplier() const;

protected:
    virtual int lineCount() const = 0;
    virtual QStringList lineCells(int i) const = 0;
    virtual void removeLine(int i) = 0;
    // Runs the line editor; the row to select after it (-1: none was written).
    virtual int addLines() = 0;
    virtual bool modifyLine(int i) = 0;
    // Saves with this header (numero 0: a new note) and returns the number; `h` takes the saved version.
    virtual int saveNote(SupplierNoteHeader& h) = 0;
    virtual QString weekText() const { return {}; }
    // The ISO year of the note's week: the working date's.
    virtual int weekYear() const;

    void refreshGrid(int select);
    // Room in the internal document's group for the return week.
    QGridLayout* m_head;
    QGroupBox* m_lineButtons;
    QVBoxLayout* m_lineButtonsLayout;
    QGroupBox* m_options;
    QVBoxLayout* m_optionsLayout;
    Db m_db;

private:
    SupplierNoteKind m_kind;
    QList<int> m_rightAligned;
    int m_loadedNumber = 0;
    QString m_loadedVersion; // the saved note's version this editor shows
};
