/*
 * Builds the backup-and-restore dialog and runs its three jobs: a backup through
 * Backup::runBackup, a restore of a chosen .db file through Backup::restoreTables, and a hidden
 * technician panel. That panel sorts the server's tables into never-copied, copied-whole and
 * copied-by-date groups, then writes the script text and the template file from them. Both runs go
 * through setRunning, which locks the buttons, and through observer(), which feeds the progress
 * bar and keeps the window painting. Ctrl+Tab shows Button2, and Button2Click swaps the main panel
 * for Panel1. Button11Click fills the lists, and Button6Click writes nothing while any table is
 * still unassigned in ListBox1.
 */
#include "app/forms/makebackup2.h"

#include "app/clock.h"
#include "app/debugtrace.h"
#include "app/dm.h"
#include "app/fonts.h"
#include "app/ui.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Size of the dialog while the main panel shows; Button2Click switches to kPanelSize when the
// technician's panel replaces it.
const QSize kClientSize(532, 238);
const QSize kPanelSize(899, 585);

// Returns the texts in the list's current row order; every list here sorts itself, so this is
// alphabetical order, and that is the order Button6Click puts into the script.
QStringList itemsOf(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// Joins with a single newline, so each entry of Button1Click's failure report sits on its own line
// of the warning.
QString joinedLines(const QStringList& lines)
{
    return lines.join(u'\n');
}
} // namespace

// Private: callers go through CreateForBackup or CreateForRestore, each of which hides the button
// of the other job.
Tmakebackup2::Tmakebackup2(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("makebackup2"));
    // The dialog deletes itself once closed, so a caller must not use the pointer from the
    // factories after accept or reject.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Cópias de Segurança"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Defaults that a test may overwrite before a run: backups go under the current folder, and
    // the database is taken from the data module only when one exists; otherwise server stays a
    // default Db.
    folder = QDir::currentPath();
    if (dm)
        server = dm->cn;
    // Without debugging, traceOnly holds no trace callback; observer() starts from it, so both
    // runs and the template writer follow the same tracing choice.
    if (DebugEnabled)
        traceOnly.trace = [](const QString& line) { DebugTrace(line); };

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont f(Fonts::sansFamily());
    f.setPixelSize(16);
    f.setBold(true);
    Label1->setFont(f);

    Button1 = new QPushButton(QStringLiteral("&Realizar Cópia"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    btimport = new QPushButton(QStringLiteral("&Importar"), this);
    btimport->setObjectName(QStringLiteral("btimport"));
    sair = new QPushButton(QStringLiteral("&Sair"), this);
    sair->setObjectName(QStringLiteral("sair"));
    Button2 = new QPushButton(QStringLiteral("Create Table Schema for Backup"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->hide();

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Label2 = new QLabel(QStringLiteral("Estado: Parado"), GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    ProgressBar1 = new QProgressBar(GroupBox1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    // Busy strip shown only during a run; setRunning gives it a 0..0 range, which Qt draws as an
    // indeterminate bar.
    Animate1 = new QProgressBar(GroupBox1);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setTextVisible(false);
    Animate1->setMaximumHeight(8);
    Animate1->hide();
    auto* gl = new QVBoxLayout(GroupBox1);
    gl->addWidget(Label2);
    gl->addWidget(ProgressBar1);
    gl->addWidget(Animate1);

    auto* top = new QHBoxLayout;
    top->addWidget(image);
    top->addWidget(Label1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(btimport);
    buttons->addWidget(Button2);
    buttons->addStretch(1);
    buttons->addWidget(sair);

    // main and Panel1 share the dialog's layout and only one is visible at a time: Panel1 starts
    // hidden, and Button2Click hides main.
    auto* main = new QWidget(this);
    main->setObjectName(QStringLiteral("mainPanel"));
    auto* ml = new QVBoxLayout(main);
    ml->addLayout(top);
    ml->addWidget(GroupBox1);
    ml->addStretch(1);
    ml->addLayout(buttons);

    // The technician's panel, hidden until Ctrl+Tab shows its button.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Lists sort themselves, so moved tables land in alphabetical place; the unassigned and
    // never-copied lists allow several selections, while the copied-whole list allows only one.
    auto mkList = [&](const char* name, bool multi) {
        auto* l = new QListWidget(Panel1);
        l->setObjectName(QLatin1String(name));
        l->setSortingEnabled(true);
        l->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
        return l;
    };
    ListBox1 = mkList("ListBox1", true);
    ListBox2 = mkList("ListBox2", true);
    ListBox3 = mkList("ListBox3", false);
    // Two columns, the table name and the column its rows are filtered by; Button6Click reads both
    // and skips rows whose name cell is empty.
    ValueListEditor1 = new QTableWidget(0, 2, Panel1);
    ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));
    ValueListEditor1->setHorizontalHeaderLabels({QStringLiteral("Tabela"), QStringLiteral("Campo a filtrar")});
    ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
    ValueListEditor1->verticalHeader()->hide();
    backupscript = new QPlainTextEdit(Panel1);
    backupscript->setObjectName(QStringLiteral("backupscript"));
    backupscript->setFont(Fonts::mono(0));
    backupscript->setLineWrapMode(QPlainTextEdit::NoWrap);
    edt_cnorigem = new QLineEdit(Panel1);
    edt_cnorigem->setObjectName(QStringLiteral("edt_cnorigem"));
    edt_cnorigem->setReadOnly(true);
    edt_cndestino = new QLineEdit(Panel1);
    edt_cndestino->setObjectName(QStringLiteral("edt_cndestino"));
    edt_cndestino->setReadOnly(true);
    auto mkButton = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, Panel1);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    auto* b11 = mkButton("Button11", QStringLiteral("Activar"));
    auto* b12 = mkButton("Button12", QStringLiteral("Desactivar"));
    auto* b9 = mkButton("Button9", QStringLiteral("Não copiar >"));
    auto* b10 = mkButton("Button10", QStringLiteral("< Não copiar"));
    auto* b4 = mkButton("Button4", QStringLiteral("Cópia integral >"));
    auto* b7 = mkButton("Button7", QStringLiteral("< Cópia integral"));
    auto* b5 = mkButton("Button5", QStringLiteral("Cópia por data >"));
    auto* b8 = mkButton("Button8", QStringLiteral("< Cópia por data"));
    auto* b6 = mkButton("Button6", QStringLiteral("Criar SCRIPT e MDB"));

    auto* pl = new QGridLayout(Panel1);
    pl->addWidget(new QLabel(QStringLiteral("Connection Origem:"), Panel1), 0, 0);
    pl->addWidget(edt_cnorigem, 0, 1, 1, 3);
    pl->addWidget(new QLabel(QStringLiteral("Connection Destino:"), Panel1), 1, 0);
    pl->addWidget(edt_cndestino, 1, 1, 1, 3);
    pl->addWidget(new QLabel(QStringLiteral("Tabelas disponiveis no SQL"), Panel1), 2, 0);
    pl->addWidget(new QLabel(QStringLiteral("Tabelas que NÃO são copiadas"), Panel1), 2, 2);
    pl->addWidget(ListBox1, 3, 0, 5, 1);
    auto* moves = new QVBoxLayout;
    for (QPushButton* b : {b9, b10, b4, b7, b5, b8})
        moves->addWidget(b);
    moves->addStretch(1);
    pl->addLayout(moves, 3, 1, 5, 1);
    pl->addWidget(ListBox2, 3, 2);
    pl->addWidget(new QLabel(QStringLiteral("Tabelas a fazer cópia integral"), Panel1), 4, 2);
    pl->addWidget(ListBox3, 5, 2);
    pl->addWidget(new QLabel(QStringLiteral("Tabelas copiadas por data"), Panel1), 6, 2);
    pl->addWidget(ValueListEditor1, 7, 2);
    pl->addWidget(new QLabel(QStringLiteral("Script de Backup"), Panel1), 2, 3);
    pl->addWidget(backupscript, 3, 3, 5, 1);
    auto* pb = new QHBoxLayout;
    pb->addWidget(b11);
    pb->addWidget(b12);
    pb->addStretch(1);
    pb->addWidget(b6);
    pl->addLayout(pb, 8, 0, 1, 4);
    Panel1->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(main);
    layout->addWidget(Panel1);
    resize(kClientSize);

    // The job buttons run inside Ui::guarded, which is where exceptions rethrown by Button1Click
    // or btimportClick after setRunning(false) end up; the list moves below are plain calls.
    connect(Button1, &QPushButton::clicked, this, [this] { Ui::guarded([this] { Button1Click(); }); });
    connect(btimport, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btimportClick(); }); });
    connect(sair, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button2, &QPushButton::clicked, this, [this] { Ui::guarded([this] { Button2Click(); }); });
    connect(b11, &QPushButton::clicked, this, [this] { Ui::guarded([this] { Button11Click(); }); });
    connect(b6, &QPushButton::clicked, this, [this] { Ui::guarded([this] { Button6Click(); }); });
    connect(b9, &QPushButton::clicked, this, [this] { moveSelected(ListBox1, ListBox2); });
    connect(b10, &QPushButton::clicked, this, [this] { moveSelected(ListBox2, ListBox1); });
    connect(b4, &QPushButton::clicked, this, [this] { moveSelected(ListBox1, ListBox3); });
    connect(b7, &QPushButton::clicked, this, [this] { moveSelected(ListBox3, ListBox1); });
    connect(b5, &QPushButton::clicked, this, [this] { moveToDates(); });
    connect(b8, &QPushButton::clicked, this, [this] { moveBackFromDates(); });
}

// Backup flavour: hides the restore button and sets the header and progress box titles for a
// backup.
Tmakebackup2* Tmakebackup2::CreateForBackup(QWidget* owner)
{
    auto* f = new Tmakebackup2(owner);
    f->btimport->hide();
    f->Label1->setText(QStringLiteral("Realização de Cópia de Segurança"));
    f->GroupBox1->setTitle(QStringLiteral(" Progresso da cópia de segurança"));
    return f;
}

// Restore flavour: hides the backup button and sets the header and progress box titles for a
// restore.
Tmakebackup2* Tmakebackup2::CreateForRestore(QWidget* owner)
{
    auto* f = new Tmakebackup2(owner);
    f->Button1->hide();
    f->Label1->setText(QStringLiteral("Reposição da Cópia de Segurança"));
    f->GroupBox1->setTitle(QStringLiteral(" Progresso da reposição da cópia de segurança"));
    return f;
}

// Returns a copy of traceOnly with progress and busy callbacks added, so any debug trace callback
// is kept beside them.
Backup::Observer Tmakebackup2::observer()
{
    Backup::Observer obs = traceOnly;
    // The bar counts every table of the run and stands at 100 % when the run ends.
    obs.progress = [this](const QString& table, int count, int index) {
        // Example: count 12 and index 3 give a 3/12 bar. A run that reports count 0 sets maximum 1
        // and value 1, a full bar rather than the busy indicator that maximum 0 would give.
        ProgressBar1->setMaximum(std::max(count, 1));
        ProgressBar1->setValue(count > 0 ? index : 1);
        if (!table.isEmpty())
            Label2->setText(QStringLiteral("A copiar a tabela: ") + table);
        // Repaints between tables while the run blocks the event loop; user input stays queued, so
        // no click is handled until the run returns.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    obs.busy = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    return obs;
}

void Tmakebackup2::setRunning(bool on)
{
    // One run at a time: the buttons stay disabled while tables are copied.
    m_running = on;
    for (QPushButton* b : {Button1, btimport, sair, Button2})
        b->setEnabled(!on);
    // Range 0..0 turns the strip into Qt's moving busy bar; 0..1 stops it before it is hidden.
    Animate1->setRange(0, on ? 0 : 1);
    Animate1->setVisible(on);
    // On stop the status label is reset; during a run progress() overwrites it with the current
    // table name.
    if (!on)
        Label2->setText(QStringLiteral("Parado"));
}

void Tmakebackup2::Button1Click()
{
    // Second guard beside the disabled buttons: a call made while a run is in progress returns at
    // once.
    if (m_running)
        return;
    setRunning(true);
    Backup::BackupResult r;
    // On an exception the buttons are unlocked before it is passed on, so the dialog is not left
    // locked.
    try {
        r = Backup::runBackup(server, folder, observer());
    } catch (...) {
        setRunning(false);
        throw;
    }
    setRunning(false);
    // Checked first: such a file gets its own message, and none of the failure lists below is
    // shown.
    if (r.refusedFirstGeneration) {
        Ui::show({QString(),
                  QStringLiteral("O ficheiro de backup pertence á 1ª Geração. Não é possivel fazer a cópia de "
                                 "segurança. Contacte o revendedor."),
                  Ui::Icon::None, Ui::Buttons::Ok});
        return;
    }
    // Success closes the dialog with accept(), which with WA_DeleteOnClose also deletes it.
    if (r.ok()) {
        Ui::show({QStringLiteral("Confirmação"), QStringLiteral("Cópia de segurança efectuada com sucesso!"),
                  Ui::Icon::Information, Ui::Buttons::Ok});
        accept();
        return;
    }
    // Next case: the result carries an unconfirmed-write text, which is shown as given while the
    // dialog stays open.
    if (!r.unconfirmed.isEmpty()) {
        // Written and named, though the disk did not confirm it: the earlier copies are not as they were.
        Ui::warning(r.unconfirmed);
        return;
    }
    // Nothing was written: the last good backup stays as it was.
    QStringList lines{QStringLiteral("A cópia de segurança não foi feita; as cópias anteriores ficaram como estavam.")};
    // Example: missingInFile {X} and failed {Y} give the summary line, one line for X and one for
    // Y, then snapshotError if it has text.
    for (const QString& t : r.missingInFile)
        lines << QStringLiteral("A tabela %1 não existe no destino e não foi copiada.").arg(t);
    for (const QString& t : r.failed)
        lines << QStringLiteral("Falhou a cópia da tabela %1").arg(t);
    if (!r.snapshotError.isEmpty())
        lines << r.snapshotError;
    Ui::warning(joinedLines(lines));
}

void Tmakebackup2::btimportClick()
{
    if (m_running)
        return;
    // A test may set chooseRestoreFile; otherwise the file dialog opens in folder/db and lists
    // only .db files. An empty path means the user cancelled, and nothing else happens.
    const QString path = chooseRestoreFile ? chooseRestoreFile()
                                           : QFileDialog::getOpenFileName(this, QStringLiteral("Abrir"),
                                                                          QDir(folder).filePath(QStringLiteral("db")),
                                                                          QStringLiteral("Cópias de segurança (*.db)"));
    if (path.isEmpty())
        return;
    Ui::Message ask{
        QStringLiteral("Tem a certeza?"),
        QStringLiteral("Os dados vão ser substituidos pela segurança que escolheu. Se nunca fez seguranças "
                       "irá perder todos os dados!!! Se existir algum erro é preferivel contactar o serviço "
                       "de assistência. Carregue em \"OK\" para continuar ou \"Cancelar\" para terminar."),
        Ui::Icon::Warning, Ui::Buttons::OkCancel, true};
    // Any answer but OK ends here, before the file is checked or the buttons are locked.
    if (Ui::show(ask) != Ui::Answer::Ok)
        return;
    // The existence check comes after the confirmation, so a missing file is reported only once
    // the user has agreed.
    if (!QFileInfo::exists(path)) {
        Ui::show({QString(),
                  QStringLiteral("Impossível restaurar a cópia de segurança. Não foi possivél abrir o ficheiro."),
                  Ui::Icon::None, Ui::Buttons::Ok});
        return;
    }
    setRunning(true);
    Backup::RestoreResult r;
    // Fixed connection name for the chosen file; every exit from the try block below removes it
    // again, so the next restore can reuse the name.
    const QString name = QStringLiteral("tavix_restore_source");
    try {
        // The script is loaded before the file is opened and is passed unchanged to restoreTables.
        const Backup::Script script = Backup::writeAndReadScript(QDir(folder).filePath(Backup::ScriptFile));
        {
            // The inner block destroys file before Db::remove(name) runs on the normal path.
            Db file = Backup::openFile(path, name);
            // The template (db/backup.db) sits beside the backups and holds no row.
            if (!Backup::holdsData(file) &&
                Ui::show({QStringLiteral("Confirmação"),
                          QStringLiteral("O ficheiro escolhido não tem dados (é o modelo vazio das cópias de "
                                         "segurança). Se continuar, as tabelas da cópia ficam vazias na base de "
                                         "dados. Deseja continuar?"),
                          Ui::Icon::Question, Ui::Buttons::YesNo, true}) != Ui::Answer::Yes) {
                Db::remove(name);
                setRunning(false);
                return;
            }
            // restoreTables reports in r the tables it skipped or emptied; each list is shown
            // below as an extra paragraph.
            r = Backup::restoreTables(file, server, script, observer());
        }
        Db::remove(name);
    } catch (...) {
        Db::remove(name);
        setRunning(false);
        throw; // nothing was changed: the restore is one transaction
    }
    setRunning(false);
    // The success sentence always opens the message. Each non-empty list adds a blank line and a
    // comma-separated paragraph; for example, missingInFile {A, B} ends with ": A, B".
    QString text = QStringLiteral("Reposição concluída com sucesso.");
    if (!r.missingInDatabase.isEmpty())
        text += QStringLiteral("\n\nTabelas da cópia que não existem na base de dados: ") +
                r.missingInDatabase.join(QStringLiteral(", "));
    if (!r.missingInFile.isEmpty())
        text += QStringLiteral("\n\nTabelas que a cópia não tem (ficaram como estavam): ") +
                r.missingInFile.join(QStringLiteral(", "));
    if (!r.keptWithDocuments.isEmpty())
        text += QStringLiteral("\n\nTabelas da cópia que descrevem documentos que ela não tem (ficaram como "
                               "estavam, com os documentos): ") +
                r.keptWithDocuments.join(QStringLiteral(", "));
    if (!r.emptied.isEmpty())
        text += QStringLiteral("\n\nTabelas que a cópia não tem e que descrevem os documentos repostos (ficaram "
                               "vazias): ") +
                r.emptied.join(QStringLiteral(", "));
    Ui::show({QString(), text, Ui::Icon::None, Ui::Buttons::Ok});
    // Like a successful backup, a finished restore closes and deletes the dialog.
    accept();
}

void Tmakebackup2::keyReleaseEvent(QKeyEvent* e)
{
    // Ctrl+Tab shows or hides Button2, the button that opens the technician's panel; the event is
    // still passed on to QDialog.
    if (e->key() == Qt::Key_Tab && (e->modifiers() & Qt::ControlModifier))
        Button2->setVisible(!Button2->isVisible());
    QDialog::keyReleaseEvent(e);
}

void Tmakebackup2::Button2Click()
{
    // Swaps the main panel for Panel1 in place and enlarges the dialog; nothing in this dialog
    // switches back, so the panel stays until the dialog closes.
    findChild<QWidget*>(QStringLiteral("mainPanel"))->hide();
    Panel1->show();
    resize(kPanelSize);
    const QString tmpl = QDir(folder).filePath(Backup::TemplateFile);
    // Origin shows the database name only for a valid connection and is empty otherwise;
    // destination is the path Button6Click writes the template to.
    edt_cnorigem->setText(server.isValid() ? server.database().databaseName() : QString());
    edt_cndestino->setText(tmpl);
}

void Tmakebackup2::Button11Click()
{
    // Starts from scratch each time, so pressing Activar again discards any assignment made by
    // hand.
    ListBox1->clear();
    ListBox2->clear();
    ListBox3->clear();
    ValueListEditor1->setRowCount(0);
    const QStringList tables = Backup::listTables(server);
    ListBox1->addItems(tables);
    // The built-in script is put in the editor and then parsed from the editor's text, so the
    // lists match exactly what the editor shows.
    backupscript->setPlainText(Backup::builtInScriptText());
    const Backup::Script s = Backup::parseScript(backupscript->toPlainText());
    // Removes the first case-insensitive match from ListBox1 and reports whether there was one;
    // script names with no such table on the server are dropped rather than listed.
    auto take = [&](const QString& name) -> bool {
        for (int i = 0; i < ListBox1->count(); ++i)
            if (ListBox1->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
                delete ListBox1->takeItem(i);
                return true;
            }
        return false;
    };
    // From the last key to the first, as the lists were always filled.
    for (auto it = s.exclusion.crbegin(); it != s.exclusion.crend(); ++it)
        if (take(*it))
            ListBox2->addItem(*it);
    for (auto it = s.copy.crbegin(); it != s.copy.crend(); ++it)
        if (take(*it))
            ListBox3->addItem(*it);
    for (auto it = s.byDate.crbegin(); it != s.byDate.crend(); ++it)
        if (take(*it)) {
            const int row = ValueListEditor1->rowCount();
            ValueListEditor1->insertRow(row);
            ValueListEditor1->setItem(row, 0, new QTableWidgetItem(*it));
            // dateColumn is keyed by lower-case name, the same way Button6Click stores it, so
            // "Docs" is looked up as "docs"; a table with no entry shows "error" in the second
            // column.
            ValueListEditor1->setItem(row, 1,
                                      new QTableWidgetItem(s.dateColumn.value(it->toLower(), QStringLiteral("error"))));
        }
}

// Moves each selected row of from into to by its text, then selects the first remaining row of
// from so the next press has a current row; with nothing selected only that reselection happens.
void Tmakebackup2::moveSelected(QListWidget* from, QListWidget* to)
{
    for (QListWidgetItem* item : from->selectedItems()) {
        to->addItem(item->text());
        // takeItem detaches the item and delete frees it; the row is looked up per item because
        // each removal shifts the rows after it.
        delete from->takeItem(from->row(item));
    }
    if (from->count() > 0)
        from->setCurrentRow(0);
}

// Like moveSelected, but each table becomes a new row of ValueListEditor1 with "data" preset as
// the filter column, which the user can edit in the table.
void Tmakebackup2::moveToDates()
{
    for (QListWidgetItem* item : ListBox1->selectedItems()) {
        const int row = ValueListEditor1->rowCount();
        ValueListEditor1->insertRow(row);
        ValueListEditor1->setItem(row, 0, new QTableWidgetItem(item->text()));
        ValueListEditor1->setItem(row, 1, new QTableWidgetItem(QStringLiteral("data")));
        delete ListBox1->takeItem(ListBox1->row(item));
    }
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
}

// Moves back only the current row's table, one per press; no current row or an empty name cell
// does nothing, and the filter column is discarded.
void Tmakebackup2::moveBackFromDates()
{
    const int row = ValueListEditor1->currentRow();
    if (row < 0 || !ValueListEditor1->item(row, 0) || ValueListEditor1->item(row, 0)->text().isEmpty())
        return;
    ListBox1->addItem(ValueListEditor1->item(row, 0)->text());
    ValueListEditor1->removeRow(row);
}

void Tmakebackup2::Button6Click()
{
    // Refuses while ListBox1 still holds tables, so every listed server table has been put in one
    // of the three groups.
    if (ListBox1->count() > 0) {
        Ui::show({QString(),
                  QStringLiteral(
                      "Existem tabelas que ainda não estão atribuidas.\r\nNão faço nada enquanto elas ali estiverem."),
                  Ui::Icon::None, Ui::Buttons::Ok});
        return;
    }
    Backup::Script s;
    s.exclusion = itemsOf(ListBox2);
    s.copy = itemsOf(ListBox3);
    // Rows with an empty or missing name cell are skipped. The filter column is stored under the
    // lower-case name, which is how Button11Click reads it back, and a missing cell gives an empty
    // column.
    for (int r = 0; r < ValueListEditor1->rowCount(); ++r) {
        const QString t = ValueListEditor1->item(r, 0) ? ValueListEditor1->item(r, 0)->text() : QString();
        if (t.isEmpty())
            continue;
        s.byDate << t;
        s.dateColumn.insert(t.toLower(),
                            ValueListEditor1->item(r, 1) ? ValueListEditor1->item(r, 1)->text() : QString());
    }
    // The generated text, stamped with Clock::now(), replaces the editor's content; it is not
    // written to a file here.
    backupscript->setPlainText(Backup::scriptText(s, Clock::now()));
    Ui::show({QString(),
              QStringLiteral(
                  "O script de backup foi gerado.\r\nDepois não te esqueças de o copiar e colocar no memo.\r\n\r\n"
                  "Vou agora começar a criar a estrutura no MDB"),
              Ui::Icon::None, Ui::Buttons::Ok});
    // The db folder is created if absent before writeTemplate writes there; traceOnly is passed,
    // so this step has no progress bar.
    QDir(folder).mkpath(QStringLiteral("db"));
    Backup::writeTemplate(server, QDir(folder).filePath(Backup::TemplateFile), s, traceOnly);
    Ui::show({QString(), QStringLiteral("MDB Criado!"), Ui::Icon::None, Ui::Buttons::Ok});
}
