/*
 * Runs the list window of a master table. The rows come through a PageCursor 200 at a time into
 * m_rows, which the grid mirrors, and the next page is read when the first lambda given to
 * FetchOnScroll reports more rows. The side-bar items and the Enter, Insert and Delete keys lead
 * to the add, modify and remove handlers. Add and modify run the editor that the derived list
 * creates. A save, a removal or a change of order reopens the query and selects a row again by its
 * "codigo". The query is first read when the window is first shown, not when it is built.
 */
#include "app/controls/masterlist.h"

#include "app/controls/exbar.h"
#include "app/controls/listframe.h"
#include "app/controls/mastereditor.h"
#include "app/ui.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The order kept in runSql from an earlier opening wins over desc.sql, unless it is null or empty.
TMasterList::TMasterList(const Db& db, const MasterTable& table, const MasterListDesc& desc, QWidget* parent)
    : TcsEZForm(parent), m_db(db), m_table(table), m_desc(desc),
      m_sql(desc.runSql && !desc.runSql->isEmpty() ? *desc.runSql : desc.sql)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(desc.caption);
    resize(760, 520);
    const ListFrame frame = BuildListFrame(this, desc.heading);
    bar = frame.bar;
    heading = frame.heading;
    auto* explanation = new QLabel(desc.explanation, this);
    explanation->setWordWrap(true);
    frame.column->addWidget(explanation);
    m_top = new QVBoxLayout;
    frame.column->addLayout(m_top);

    lista = NewListGrid(QStringLiteral("lista"), int(desc.columns.size()), this);
    lista->horizontalHeader()->setVisible(desc.showHeader);
    for (int c = 0; c < desc.columns.size(); ++c)
        SetListColumn(lista, c, desc.columns[c].caption, desc.columns[c].width);
    frame.column->addWidget(lista, 1);
    btsair = AddCloseButton(frame, this);

    connect(btsair, &QPushButton::clicked, this, &QDialog::reject);
    // The first lambda tells whether the cursor still has rows, and the second reads one more
    // page.
    FetchOnScroll(
        lista, [this] { return m_cursor && !m_cursor->atEnd(); }, [this] { fetchMore(); });
    connect(lista, &QTableWidget::cellDoubleClicked, this, [this] { Ui::guarded([this] { btmodClick(); }); });
    connect(bar, &TExBar::MenuItemClick, this, [this](int id) { Ui::guarded([this, id] { ItemClick(id); }); });

    // The list sees the keys before its controls.
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers mods) {
        if (mods & (Qt::ControlModifier | Qt::AltModifier))
            return;
        std::function<void()> action;
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            action = [this] { btmodClick(); };
        else if (key == Qt::Key_Insert)
            action = [this] { btaddClick(); };
        else if (key == Qt::Key_Delete)
            action = [this] { btdelClick(); };
        if (action) {
            key = 0;
            Ui::guarded(action);
        }
    };
    // Side-bar tags: 1 add, 2 modify, 3 remove, each MasterTask its own tag, and 5 + i for sort i.
    // ItemClick depends on these.
    buildBar();
}

void TMasterList::buildBar()
{
    BeginListBar(bar);
    TExGroup* tasks = bar->AddGroup(QStringLiteral("TAREFAS"), true);
    tasks->SetImageIndex(0);
    tasks->SetFontName(font().family());
    // The add item is shown only when there is an add hint, which matches the early return in
    // btaddClick.
    if (!m_desc.addHint.isEmpty())
        tasks->AddItem(m_desc.addCaption, m_desc.addHint, 13, 1);
    tasks->AddItem(m_desc.modifyCaption, m_desc.modifyHint, 14, 2);
    tasks->AddItem(m_desc.removeCaption, m_desc.removeHint, 15, 3);
    for (const MasterTask& t : m_desc.tasks)
        tasks->AddItem(t.caption, t.hint, t.icon, t.tag);
    if (!m_desc.sorts.isEmpty()) {
        TExGroup* sorts = bar->AddGroup(QStringLiteral("ORDENAÇÃO"), false);
        for (int i = 0; i < m_desc.sorts.size(); ++i)
            sorts->AddItem(m_desc.sorts[i].caption, m_desc.sorts[i].hint, m_desc.sorts[i].icon, 5 + i);
    }
    if (!m_desc.help.isEmpty()) {
        TExGroup* help = bar->AddGroup(QStringLiteral("AJUDA"), false);
        help->SetImageIndex(6);
        for (const QString& line : m_desc.help)
            help->AddLine(line, QApplication::palette().buttonText().color());
    }
    bar->EndUpdate();
    bar->StartAnimation();
}

// showEvent also fires when a hidden or minimised window is shown again. m_opened keeps the query
// from being reread and the selection from being lost.
void TMasterList::showEvent(QShowEvent* e)
{
    TcsEZForm::showEvent(e);
    if (!m_opened) {
        m_opened = true;
        Ui::guarded([this] { reopen(); });
        lista->setFocus();
    }
}

namespace {
constexpr int PageRows = 200;
}

// Each call starts a fresh cursor and clears the grid, so any edits or removals made elsewhere are
// seen. The default code of -1 selects the first row. With no rows, nothing is selected.
void TMasterList::reopen(int code)
{
    m_cursor.emplace(m_sql, queryParams());
    m_rows = m_cursor->next(m_db, PageRows);
    lista->setRowCount(0);
    showRows(0);
    const auto find = [&](qsizetype from) -> int {
        for (qsizetype r = from; r < m_rows.size(); ++r)
            if (m_rows[r].value(QStringLiteral("codigo")).toInt() == code)
                return int(r);
        return -1;
    };
    int select = code >= 0 ? find(0) : -1;
    // A code further down the list: read on until its row is there.
    while (code >= 0 && select < 0 && !m_cursor->atEnd()) {
        const qsizetype from = m_rows.size();
        fetchMore();
        select = find(from);
    }
    if (select < 0 && !m_rows.isEmpty())
        select = 0;
    if (select >= 0) {
        lista->selectRow(select);
        lista->setCurrentCell(select, 0);
    }
}

// Only the new rows are handed to showRows. The items of the rows already shown are kept.
bool TMasterList::fetchMore()
{
    if (!m_cursor || m_cursor->atEnd())
        return false;
    const QList<QSqlRecord> next = m_cursor->next(m_db, PageRows);
    if (next.isEmpty())
        return false;
    const qsizetype from = m_rows.size();
    m_rows += next;
    showRows(from);
    return true;
}

// A column field that the record lacks gives an empty cell.
void TMasterList::showRows(qsizetype from)
{
    lista->setRowCount(int(m_rows.size()));
    for (qsizetype r = from; r < m_rows.size(); ++r)
        for (int c = 0; c < m_desc.columns.size(); ++c)
            lista->setItem(int(r), c, new QTableWidgetItem(m_rows[r].value(m_desc.columns[c].field).toString()));
}

int TMasterList::currentCode() const
{
    return currentRow().value(QStringLiteral("codigo")).toInt();
}

// With no current row, or one past m_rows, this returns an empty record, so currentCode() gives 0
// and shownName() gives an empty string.
QSqlRecord TMasterList::currentRow() const
{
    const int r = lista->currentRow();
    return r >= 0 && r < m_rows.size() ? m_rows[r] : QSqlRecord();
}

QString TMasterList::shownName() const
{
    return currentRow().value(m_table.name).toString();
}

// The sort range is tested before taskClick. A task whose tag falls among 5 .. 4 + sorts.size() is
// therefore handled as that sort.
void TMasterList::ItemClick(int id)
{
    if (id == 1)
        btaddClick();
    else if (id == 2)
        btmodClick();
    else if (id == 3)
        btdelClick();
    else if (id >= 5 && id - 5 < m_desc.sorts.size()) {
        // The new order is stored in runSql so the next opening of the list starts with it. The
        // current code is then reselected under the new order.
        m_sql = m_desc.sorts[id - 5].sql;
        if (m_desc.runSql)
            *m_desc.runSql = m_sql;
        reopen(currentCode());
    } else {
        taskClick(id);
    }
}

// The editor is owned here and deleted when this returns. A save made while the editor stays open
// reopens the list behind it through the saved signal. After exec, the list is reopened once more
// on the last code the editor wrote.
void TMasterList::runEditor(TMasterEditor* editor)
{
    std::unique_ptr<TMasterEditor> owned(editor);
    connect(editor, &TMasterEditor::saved, this, [this](int code) { Ui::guarded([&] { reopen(code); }); });
    editor->exec();
    if (editor->RecordSaved)
        reopen(editor->CurrentCode);
}

void TMasterList::btaddClick()
{
    if (m_desc.addHint.isEmpty())
        return;
    TMasterEditor* editor = createEditor();
    editor->startAdd();
    runEditor(editor);
}

void TMasterList::btmodClick()
{
    if (m_rows.isEmpty() || lista->currentRow() < 0)
        return;
    TMasterEditor* editor = createEditor();
    editor->startModify(currentRow());
    runEditor(editor);
}

// The removal is checked before the user is asked, so a refused removal never asks.
// removeMasterRow may still refuse after the user confirms.
void TMasterList::btdelClick()
{
    if (m_rows.isEmpty() || lista->currentRow() < 0)
        return;
    const int code = currentCode();
    const QString shown = shownName();
    QString refusal = removalRefusal(m_db, m_table, code, shown);
    if (refusal.isEmpty()) {
        if (!Ui::confirmOk(m_desc.removeQuestion))
            return;
        refusal = removeMasterRow(m_db, m_table, code, shown);
    }
    if (!refusal.isEmpty()) {
        Ui::error(refusal);
        // What stands under the code now.
        reopen(code);
        return;
    }
    // After a successful removal, no code is passed, so the first row is selected.
    reopen();
}
