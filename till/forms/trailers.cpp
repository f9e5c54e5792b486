/*
 * Shows the list of advertising videos kept through Trailers in the database named cn, and an
 * editor for one entry. Ttrailers rebuilds its one-column list with fill after every change. Each
 * row's id is stored under Qt::UserRole, and the selection goes to the entry just added, changed
 * or next to the one removed. Adding and modifying open Tedittrailers, which takes a file from a
 * file dialog and keeps it only when m_tester accepts it. On Confirmar it adds or updates the
 * entry before accepting, and every database step runs inside Ui::guarded.
 */
#include "till/forms/trailers.h"

#include "app/globals.h"
#include "app/ui.h"
#include "till/trailers.h"

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Each call builds a fresh Db for the name "cn"; every read and change below goes through it.
Db cn()
{
    return Db(QStringLiteral("cn"));
}

QPushButton* task(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    // Flat, left-aligned buttons make the side bar a column of tasks, with the hint shown as a
    // tooltip.
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("text-align: left; padding: 4px;"));
    return b;
}

} // namespace

Ttrailers::Ttrailers(QWidget* parent) : QDialog(parent), m_lista(new QTableWidget(0, 1, this))
{
    setObjectName(QStringLiteral("trailers"));
    setWindowTitle(QStringLiteral("Videos publicitários"));
    // With WA_DeleteOnClose the dialog deletes itself when closed, so it has to be created with
    // new, as the factory registered at start-up does.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* bar = new QVBoxLayout;
    auto* tarefas = new QLabel(QStringLiteral("TAREFAS"), this);
    tarefas->setStyleSheet(QStringLiteral("font-weight: bold; background: #1f4e8c; color: white; padding: 4px;"));
    bar->addWidget(tarefas);
    QPushButton* add =
        task(this, "btadd", QStringLiteral("Adicionar [INS]"), QStringLiteral("Adicionar uma novo filme"));
    QPushButton* mod =
        task(this, "btmod", QStringLiteral("Modificar [ENTER]"), QStringLiteral("Modificar o filme seleccionado"));
    QPushButton* del =
        task(this, "btdel", QStringLiteral("Remover [DEL]"), QStringLiteral("Remover o filme seleccionado"));
    connect(add, &QPushButton::clicked, this, &Ttrailers::add);
    connect(mod, &QPushButton::clicked, this, &Ttrailers::modify);
    connect(del, &QPushButton::clicked, this, &Ttrailers::remove);
    bar->addWidget(add);
    bar->addWidget(mod);
    bar->addWidget(del);
    auto* ajuda = new QLabel(QStringLiteral("AJUDA"), this);
    ajuda->setStyleSheet(tarefas->styleSheet());
    bar->addSpacing(12);
    bar->addWidget(ajuda);
    auto* help =
        new QLabel(QStringLiteral("Videos publicitários, neste menu poderá gerir os videos mostrados na janela "
                                  "de espera dos clientes."),
                   this);
    help->setWordWrap(true);
    bar->addWidget(help);
    bar->addStretch();

    m_lista->setObjectName(QStringLiteral("lista"));
    m_lista->setHorizontalHeaderLabels({QStringLiteral("Descrição")});
    m_lista->horizontalHeader()->setStretchLastSection(true);
    m_lista->verticalHeader()->hide();
    m_lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lista->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double-click on a row acts as Modificar on the row it just made current.
    connect(m_lista, &QTableWidget::cellDoubleClicked, this, &Ttrailers::modify);

    auto* right = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Videos Publicitários"), this);
    QFont tf = title->font();
    tf.setPointSize(14);
    tf.setBold(true);
    title->setFont(tf);
    right->addWidget(title);
    auto* text = new QLabel(
        QStringLiteral("Nesta opção poderá definir os videos publicitários para o seu estabelecimento."), this);
    text->setWordWrap(true);
    right->addWidget(text);
    right->addWidget(m_lista, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    auto* sair = new QPushButton(QStringLiteral("Sair"), this);
    sair->setObjectName(QStringLiteral("sair"));
    connect(sair, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(sair);
    right->addLayout(bottom);

    auto* main = new QHBoxLayout(this);
    auto* side = new QWidget(this);
    side->setFixedWidth(190);
    side->setLayout(bar);
    main->addWidget(side);
    main->addLayout(right, 1);
    resize(680, 420);
    // The first fill runs inside Ui::guarded, like every later database step in this file.
    Ui::guarded([this] { fill(); });
}

void Ttrailers::fill(int focusId, int focusRow)
{
    const QList<Trailers::Trailer> rows = Trailers::List(cn());
    // setRowCount drops rows beyond the new count and setItem replaces the rest, so no stale entry
    // stays.
    m_lista->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        auto* item = new QTableWidgetItem(rows[i].caminho);
        // The id under Qt::UserRole is what modify and remove read back; the shown text is the
        // row's caminho.
        item->setData(Qt::UserRole, rows[i].id);
        m_lista->setItem(i, 0, item);
        // A matching id wins over the focusRow passed in. Example: fill(7) with id 7 in row 3
        // selects row 3.
        if (rows[i].id == focusId)
            focusRow = i;
    }
    // When neither finds a row, the first row is selected; an empty list selects nothing.
    if (focusRow < 0 && !rows.isEmpty())
        focusRow = 0;
    if (focusRow >= 0)
        m_lista->selectRow(focusRow);
}

void Ttrailers::add()
{
    // An id of 0 tells the editor the entry is new; after Confirmar the list is refilled with the
    // selection on the editor's savedId().
    Tedittrailers edit(0, QString(), this);
    if (edit.exec() == QDialog::Accepted)
        Ui::guarded([&] { fill(edit.savedId()); });
}

void Ttrailers::modify()
{
    const int row = m_lista->currentRow();
    // With no current row there is nothing to modify.
    if (row < 0)
        return;
    const int id = m_lista->item(row, 0)->data(Qt::UserRole).toInt();
    // The editor starts from the row's shown text as its path.
    Tedittrailers edit(id, m_lista->item(row, 0)->text(), this);
    if (edit.exec() == QDialog::Accepted)
        Ui::guarded([&] { fill(id); });
}

void Ttrailers::remove()
{
    const int row = m_lista->currentRow();
    if (row < 0)
        return;
    // The user confirms before anything is removed; any answer but Ok leaves the list as it is.
    Ui::Message m{QStringLiteral("Confirmação"), QStringLiteral("Deseja remover este video?"), Ui::Icon::Question,
                  Ui::Buttons::OkCancel};
    if (Ui::show(m) != Ui::Answer::Ok)
        return;
    const int id = m_lista->item(row, 0)->data(Qt::UserRole).toInt();
    Ui::guarded([&] {
        Trailers::Remove(cn(), id);
        // The count passed is the number of rows left after the removal. A focusId of -1 leaves
        // the selection to the row RowAfterRemoval gives for the removed row.
        fill(-1, Trailers::RowAfterRemoval(row, m_lista->rowCount() - 1));
    });
}

void Ttrailers::keyPressEvent(QKeyEvent* e)
{
    // The keys match the captions of the side-bar tasks: Insert adds, Return or Enter modifies,
    // Delete removes. Other keys, Esc among them, go to QDialog.
    switch (e->key()) {
    case Qt::Key_Insert:
        add();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        modify();
        return;
    case Qt::Key_Delete:
        remove();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

// ---------------------------------------------------------------- editor

Tedittrailers::Tedittrailers(int id, const QString& path, QWidget* parent)
    : TcsEZForm(parent), m_id(id), m_caminho(new QLabel(path, this))
{
    // The editor starts with path shown in m_caminho. An id of 0 makes Confirmar add a new entry;
    // any other id updates that entry.
    setObjectName(QStringLiteral("edittrailers"));
    setWindowTitle(QStringLiteral("Filme publicitário"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Edição de Filme Publicitário"), this);
    QFont tf = title->font();
    tf.setPointSize(13);
    tf.setBold(true);
    title->setFont(tf);
    layout->addWidget(title);
    m_caminho->setObjectName(QStringLiteral("caminho"));
    m_caminho->setWordWrap(true);
    m_caminho->setFrameShape(QFrame::StyledPanel);
    m_caminho->setMinimumHeight(48);
    auto* row = new QHBoxLayout;
    row->addWidget(m_caminho, 1);
    auto* get = new QPushButton(QStringLiteral("..."), this);
    get->setObjectName(QStringLiteral("gettrailer"));
    connect(get, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Filme publicitário"), QString(),
                                                          QStringLiteral("Ficheiros de video (*.*)"));
        // An empty name means the file dialog was cancelled, and the path already shown stays.
        if (!file.isEmpty())
            chooseFile(file);
        // The program's relative files depend on its folder.
        if (!run().AppDir.isEmpty())
            QDir::setCurrent(run().AppDir);
    });
    row->addWidget(get);
    layout->addLayout(row);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    auto* ok = new QPushButton(QStringLiteral("Confirmar"), this);
    ok->setObjectName(QStringLiteral("confirmar"));
    auto* sair = new QPushButton(QStringLiteral("Sair"), this);
    sair->setObjectName(QStringLiteral("sair"));
    connect(ok, &QPushButton::clicked, this, &Tedittrailers::confirmarClick);
    connect(sair, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(ok);
    bottom->addWidget(sair);
    layout->addLayout(bottom);
    resize(520, 160);
    // EZSetup is called last, after every child and layout exists.
    EZSetup();
}

bool Tedittrailers::TryMedia(const QString& path)
{
    // The player and the loop live on the stack, so the probe is synchronous. The event loop runs
    // until the player reports a status or an error, or until the five-second timer ends it.
    QMediaPlayer player;
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus s) {
        // Loaded or buffered media counts as playable. InvalidMedia ends the wait with ok still
        // false, as do an error and the timeout.
        if (s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia) {
            ok = true;
            loop.quit();
        } else if (s == QMediaPlayer::InvalidMedia) {
            loop.quit();
        }
    });
    // The timer below uses the loop as its context, so a quit still pending when TryMedia returns
    // is dropped with the loop.
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
    // A file the player neither takes nor refuses does not hold the editor up.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    player.setSource(QUrl::fromLocalFile(path));
    // A source refused at once by setSource returns false without entering the loop.
    if (player.mediaStatus() == QMediaPlayer::InvalidMedia)
        return false;
    loop.exec();
    return ok;
}

void Tedittrailers::chooseFile(const QString& path)
{
    // When m_tester tests false every file is refused. An accepted file is kept as an absolute
    // path with native separators.
    if (m_tester && m_tester(path))
        m_caminho->setText(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    else
        Ui::error(QStringLiteral("Formato não suportado!"));
}

void Tedittrailers::confirmarClick()
{
    const QString path = m_caminho->text();
    // A blank path is refused before the database is touched.
    if (path.isEmpty()) {
        Ui::error(QStringLiteral("Tem de inserir um caminho para o video."));
        return;
    }
    // The editor accepts only when Ui::guarded reports the add or update done; otherwise it stays
    // open with the chosen path. Add's result is kept in m_id.
    if (!Ui::guarded([&] {
            if (m_id == 0)
                m_id = Trailers::Add(cn(), path);
            else
                Trailers::Update(cn(), m_id, path);
        }))
        return;
    accept();
}
