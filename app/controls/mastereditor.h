#pragma once

#include "app/controls/ezform.h"
#include "app/dbrow.h"
#include "app/mastertable.h"

#include <QMap>
#include <QSqlRecord>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

struct MasterEditorDesc
{
    QString caption;           // window title, e.g. "Propriedades de Família"
    QString heading;           // "Edição de Famílias"
    QString emptyDescription;  // "Tem de inserir uma descrição para a família."; empty: may stay empty
    bool stayOpenOnAdd = true; // add mode stays open for the next row, with the next code
    bool showCode = true;
    QString nameCaption = QStringLiteral("Descrição"); // the caption of the first text field, the row's name
    QString firstSection = {};                         // a group box title around code and name; empty: none
};

// The editor of one master-table row: code (read-only: proposed when adding, the row's own when modifying),
// description and the fields a derived editor adds; "Confirmar" saves through the table's description,
// "Sair" leaves. The answer is RecordSaved and CurrentCode (the code written). Editors derive from
// TMasterRowEditor below, which gives the row in the table's own value type.
class TMasterEditor : public TcsEZForm
{
    Q_OBJECT
public:
    TMasterEditor(const Db& db, const MasterTable& table, const MasterEditorDesc& desc, QWidget* parent = nullptr);

    void startAdd();
    void startModify(const QSqlRecord& row);

    QLabel* heading;
    QLineEdit* codigo;
    QLineEdit* descricao;
    QPushButton* confirmar;
    QPushButton* sair;

    bool Adding = true;
    bool RecordSaved = false;
    int CurrentCode = 0;

Q_SIGNALS:
    // A row was written (the list refreshes behind an editor that stays open).
    void saved(int code);

protected:
    // Adds a captioned field below the description; `name` is the saved value it is refused under.
    void addField(const QString& caption, QWidget* field, const QString& name = QString());
    // The fields added next go into a group box with this title.
    void addSection(const QString& title);
    // The code of the row being modified (0 when adding).
    int originalCode() const { return m_originalCode; }
    // Derived editors: fill their fields from the row, check them (show the message, focus the field and
    // return false to stop), clear them for the next row, set them up for a new row.
    virtual void loadRow(const QSqlRecord&) = 0;
    // The row as the editor read it to show it, in the form readValues gives: by default the list's row.
    virtual QVariantMap loadedValues(const QSqlRecord& listRow) const { return readValues(listRow); }
    virtual bool checkFields() { return true; }
    virtual void clearFields() {}
    virtual void prepareAdd() {}
    // Shows an "Aviso" and focuses the field.
    bool refuse(const QString& message, QWidget* focus);
    QFormLayout* formLayout() const { return m_form; }
    Db m_db;

private:
    // What the save writes, by column: the row's own values (TMasterRowEditor).
    virtual QVariantMap rowValues() const = 0;
    // A row of the table as the save compares it with what was shown: read as the row's own values.
    virtual QVariantMap readValues(const QSqlRecord& record) const = 0;
    void confirmarClick();
    void proposeCode();

    const MasterTable& m_table;
    MasterEditorDesc m_desc;
    QFormLayout* m_form;
    QVBoxLayout* m_sections;
    QMap<QString, QWidget*> m_fields;
    int m_originalCode = 0;
    QString m_shownName;  // the name the row had when shown for modifying
    QVariantMap m_loaded; // modifying: the row as read, and as its fields showed it, so a save writes what changed
    QVariantMap m_shown;
};

// An editor of a table whose rows are `Row`: the fields show a row of the table read into it and give back the
// row they hold. Row::read takes the list's row by column name (a column it lacks throws) and Row::values() is
// the one place that names the columns a save writes.
template <class Row> class TMasterRowEditor : public TMasterEditor
{
public:
    using TMasterEditor::TMasterEditor;

    // The row the fields hold now.
    virtual Row row() const = 0;

protected:
    // Fills the fields the derived editor added (the base shows code and description).
    virtual void showRow(const Row&) {}
    void loadRow(const QSqlRecord& record) override { showRow(Row::read(DbRow(record))); }

private:
    QVariantMap rowValues() const final { return row().values(); }
    QVariantMap readValues(const QSqlRecord& record) const final { return Row::read(DbRow(record)).values(); }
};
