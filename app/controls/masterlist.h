#pragma once

#include "app/controls/ezform.h"
#include "app/mastertable.h"
#include "app/pagedquery.h"

#include <QSqlRecord>

class QLabel;
class QTableWidget;
class QVBoxLayout;
class TExBar;
class TMasterEditor;

struct MasterSort
{
    QString caption; // "Descrição"
    QString hint;    // "Ordenar lista por descrição"
    int icon = 4;
    QString sql; // the whole list query in this order
};

struct MasterColumn
{
    QString field;
    QString caption;
    int width = 0; // 0: takes the rest
};

// A task of the list's own after the three usual ones ("Consumo Interno"); its tag goes to taskClick().
struct MasterTask
{
    QString caption;
    QString hint;
    int icon = 0;
    int tag = 4;
};

// What a list window shows: captions, query and sort orders, grid columns, side-bar texts.
struct MasterListDesc
{
    QString caption;     // window title, "Famílias"
    QString heading;     // "Famílias de Produtos"
    QString explanation; // "Nesta opção poderá definir ..."
    QString sql;         // the list's query at opening; '?' take queryParams()
    QList<MasterSort> sorts;
    // Where the list keeps the order chosen last, for its next opening in this run; null: each opening anew.
    QString* runSql = nullptr;
    QList<MasterColumn> columns;
    bool showHeader = true;
    QString addCaption = QStringLiteral("Adicionar [INS]");
    QString modifyCaption = QStringLiteral("Modificar [ENTER]");
    QString removeCaption = QStringLiteral("Remover [DEL]");
    QString addHint; // empty: rows are not added from this list (no item, Insert does nothing)
    QString modifyHint;
    QString removeHint;
    QList<MasterTask> tasks;
    QStringList help; // "AJUDA" lines
    QString removeQuestion;
};

// The list window of a master table: a read-only grid, the side bar (TAREFAS / ORDENAÇÃO / AJUDA),
// Enter modifies, Insert adds, Delete removes, Esc closes; after a save the list is reopened on the code.
// A table's list derives from it and creates its editor.
class TMasterList : public TcsEZForm
{
    Q_OBJECT
public:
    TMasterList(const Db& db, const MasterTable& table, const MasterListDesc& desc, QWidget* parent = nullptr);

    TExBar* bar;
    QLabel* heading;
    QTableWidget* lista;
    QPushButton* btsair;

    // The item tags: 1 add, 2 modify, 3 remove, 5 + n the n-th sort order. A list whose editor or removal
    // is not a plain master-table row's overrides them.
    virtual void ItemClick(int id);
    virtual void btaddClick();
    virtual void btmodClick();
    virtual void btdelClick();
    // Reads the query again and selects the row with `code` (the first row when it is not there). The grid
    // holds the rows read so far: a page at first, the next as the user comes to its end.
    void reopen(int code = -1);
    int currentCode() const;
    QSqlRecord currentRow() const;
    // The current row's name as the list shows it: a removal by its code checks it is still that row.
    QString shownName() const;

protected:
    virtual TMasterEditor* createEditor() = 0;
    virtual QVariantList queryParams() const { return {}; }
    virtual void taskClick(int) {}
    void showEvent(QShowEvent* e) override;
    // Room above the grid for a filter.
    QVBoxLayout* m_top;
    Db m_db;

private:
    void buildBar();
    void runEditor(TMasterEditor* editor);
    // Reads the next page onto the grid; false when there was none.
    bool fetchMore();
    void showRows(qsizetype from);

    const MasterTable& m_table;
    MasterListDesc m_desc;
    QString m_sql;
    QList<QSqlRecord> m_rows;
    std::optional<PageCursor> m_cursor;
    bool m_opened = false;
};
