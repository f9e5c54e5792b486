/*
 * Keeps a list of support messages and edits them one at a time. Tmensagens shows the messages
 * held in the local database, and its bar, double-click and keys lead to add, modify or delete.
 * edit opens a Tfrmmensagem that saves through a Client, after which the list is reloaded and the
 * saved message is selected. Each network call runs inside a WaitWindow, and any Failure is turned
 * into user text by SupportFailureText.
 */
#include "app/forms/mensagens.h"

#include "app/clock.h"
#include "app/controls/exbar.h"
#include "app/dm.h"
#include "app/forms/waitform.h"
#include "app/ui.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace SupportMessages;

namespace {
// Indexed by a message's estado, 0 to 2; fill clamps estado into that range before looking up the
// text.
const QStringList kStates = {QStringLiteral("Aguarda Resposta"), QStringLiteral("Em Apreciação"),
                             QStringLiteral("Ver Resposta")};

// States outside 0..2 get an empty icon, so those rows show text only.
QIcon stateIcon(const QStyle* style, int estado)
{
    switch (estado) {
    case 0:
        return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case 1:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case 2:
        return style->standardIcon(QStyle::SP_DialogApplyButton);
    default:
        return {};
    }
}

// Shown while the message server is asked; closed however the exchange ends.
class WaitWindow
{
public:
    // The event pass paints the window before the blocking call that follows; user input stays
    // queued.
    WaitWindow()
    {
        m_w = new Twaitform;
        m_w->show();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Deleting the window in the destructor closes it on both return and exception, since each one
    // lives inside a try block.
    ~WaitWindow() { delete m_w; }

private:
    Twaitform* m_w;
};

QLabel* sectionHeading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    l->setFont(f);
    return l;
}
} // namespace

// A timeout shows only the failure's own message; a connect failure gets connectText and any other
// kind gets serverText, each followed by a blank line. Example: a Connect failure with message M
// yields connectText, two newlines, then M.
QString SupportFailureText(const Failure& f, const QString& connectText, const QString& serverText)
{
    if (f.kind() == Failure::Kind::Timeout)
        return f.message();
    return (f.kind() == Failure::Kind::Connect ? connectText : serverText) + QStringLiteral("\n\n") + f.message();
}

// ---------------------------------------------------------------- editor

Tfrmmensagem::Tfrmmensagem(Client& client, QWidget* parent) : TcsEZForm(parent), m_client(client)
{
    setObjectName(QStringLiteral("frmmensagem"));
    setWindowTitle(QStringLiteral("Forum Online"));
    descricao = new QLineEdit(this);
    descricao->setObjectName(QStringLiteral("descricao"));
    // Fifty characters at most; the text is trimmed when editing finishes and again in okClick.
    descricao->setMaxLength(50);
    data = new QLineEdit(this);
    data->setObjectName(QStringLiteral("data"));
    data->setReadOnly(true);
    data->setFocusPolicy(Qt::NoFocus);
    mensagem = new QPlainTextEdit(this);
    mensagem->setObjectName(QStringLiteral("mensagem"));
    importancia = new QComboBox(this);
    importancia->setObjectName(QStringLiteral("importancia"));
    importancia->addItems(
        {QStringLiteral("Pouca"), QStringLiteral("Normal"), QStringLiteral("Urgente"), QStringLiteral("Crítica")});
    // New messages start at Normal; fill replaces it for existing ones.
    importancia->setCurrentIndex(1);
    resposta = new QPlainTextEdit(this);
    resposta->setObjectName(QStringLiteral("resposta"));
    resposta->setReadOnly(true);
    est = new QLineEdit(kStates[0], this);
    est->setObjectName(QStringLiteral("est"));
    est->setReadOnly(true);
    ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("cancelar"));

    // A new message is dated today; the date field is display-only, and m_date, not the text, goes
    // into the saved message.
    m_date = Clock::today();
    data->setText(m_date.toString(QStringLiteral("dd/MM/yyyy")));

    auto* group = new QGroupBox(QStringLiteral("Dados da Mensagem"), this);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Descrição"), descricao);
    form->addRow(QStringLiteral("Data"), data);
    form->addRow(QStringLiteral("Mensagem"), mensagem);
    form->addRow(QStringLiteral("Importância"), importancia);
    form->addRow(QStringLiteral("Resposta"), resposta);
    form->addRow(QStringLiteral("Estado"), est);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancelar);
    auto* l = new QVBoxLayout(this);
    l->addWidget(sectionHeading(QStringLiteral("Mensagens"), this));
    l->addWidget(group);
    l->addLayout(buttons);
    resize(413, 325);

    connect(descricao, &QLineEdit::editingFinished, this, [this] { descricao->setText(descricao->text().trimmed()); });
    connect(ok, &QPushButton::clicked, this, [this] { Ui::guarded([this] { okClick(); }); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    EZSetup();
}

void Tfrmmensagem::fill(const Message& m)
{
    // Stored values are clamped: importance 7 shows as Crítica (3), estado -1 as Aguarda Resposta
    // (0), and an invalid date falls back to today.
    importancia->setCurrentIndex(qBound(0, m.importancia, 3));
    m_estado = qBound(0, m.estado, 2);
    est->setText(kStates[m_estado]);
    m_date = m.data.isValid() ? m.data : Clock::today();
    data->setText(m_date.toString(QStringLiteral("dd/MM/yyyy")));
    descricao->setText(m.descricao);
    mensagem->setPlainText(m.mensagem);
    resposta->setPlainText(m.resposta);
}

void Tfrmmensagem::okClick()
{
    // Trimming first makes whitespace-only input count as empty in the checks below.
    descricao->setText(descricao->text().trimmed());
    mensagem->setPlainText(mensagem->toPlainText().trimmed());
    if (descricao->text().isEmpty()) {
        Ui::error(QStringLiteral("Tem de inserir uma descrição para a mensagem."));
        descricao->setFocus();
        return;
    }
    if (mensagem->toPlainText().isEmpty()) {
        Ui::error(QStringLiteral("Falta especificar a mensagem"));
        mensagem->setFocus();
        return;
    }
    // The reply text and estado are carried back unchanged, so editing a message keeps the answer
    // it already had.
    Message m;
    m.codigo = MessageCode;
    m.descricao = descricao->text();
    m.mensagem = mensagem->toPlainText();
    m.importancia = importancia->currentIndex();
    m.data = m_date;
    m.estado = m_estado;
    m.resposta = resposta->toPlainText();
    try {
        // The wait window is destroyed when the try block ends, so it is gone before any error box
        // appears.
        WaitWindow wait;
        // save returns the message's code, stored back in MessageCode so the list can select the
        // saved message after refill.
        MessageCode = m_client.save(m, AddingRecord);
    } catch (const Failure& f) {
        Ui::error(SupportFailureText(
            f, QStringLiteral("Não é possivel comunicar com o centro de mensagens... verifique a ligação à internet."),
            QStringLiteral("Erro na actualização da mensagem... verifique a ligação à internet.")));
        // On failure the editor stays open with the user's text, and RecordSaved stays false.
        return;
    }
    RecordSaved = true;
    accept();
}

// ---------------------------------------------------------------- list

Tmensagens::Tmensagens(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("mensagens"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Forum Online"));
    // The list reads through this connection and Client is built on it; without a data module it
    // stays a default Db.
    if (dm)
        local = dm->cn;
    config = readConfig();

    lista = new QListWidget(this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btact = new QPushButton(QStringLiteral("&Actualizar Online"), this);
    btact->setObjectName(QStringLiteral("btact"));
    btexit = new QPushButton(QStringLiteral("&Sair"), this);
    btexit->setObjectName(QStringLiteral("btexit"));

    auto* right = new QVBoxLayout;
    right->addWidget(sectionHeading(QStringLiteral("FORUM ONLINE"), this));
    right->addWidget(lista, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btact);
    buttons->addStretch(1);
    buttons->addWidget(btexit);
    right->addLayout(buttons);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(buildBar());
    auto* rightBox = new QVBoxLayout;
    rightBox->setContentsMargins(10, 10, 10, 10);
    rightBox->addLayout(right);
    l->addLayout(rightBox, 1);
    resize(749, 425);

    // The filter sends Return, Enter, Insert and Delete to this dialog before the list handles
    // them.
    lista->installEventFilter(this);
    connect(lista, &QListWidget::itemDoubleClicked, this, [this] { Ui::guarded([this] { btmodClick(); }); });
    connect(btact, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btactClick(); }); });
    connect(btexit, &QPushButton::clicked, this, &QDialog::reject);
}

// ItemClick acts on ids 1 to 3 and 5 to 6 coming from this bar; any other id is ignored.
TExBar* Tmensagens::buildBar()
{
    auto* bar = new TExBar(this);
    bar->setObjectName(QStringLiteral("bar"));
    bar->BeginUpdate();
    bar->SetColorBitmap(ExBarBlueSkin());
    bar->SetGroupIcons(ExBarIcons32());
    bar->SetItemIcons(ExBarIcons16());
    TExGroup* tasks = bar->AddGroup(QStringLiteral("TAREFAS"), true);
    tasks->SetImageIndex(0);
    tasks->SetFontName(font().family());
    tasks->AddItem(QStringLiteral("Adicionar [INS]"), QStringLiteral("Adicionar uma nova mensagem"), 13, 1);
    tasks->AddItem(QStringLiteral("Modificar [ENTER]"), QStringLiteral("Modificar a mensagem seleccionada"), 14, 2);
    tasks->AddItem(QStringLiteral("Remover [DEL]"), QStringLiteral("Remover a mensagem"), 15, 3);
    TExGroup* view = bar->AddGroup(QStringLiteral("VISTA"), false);
    view->AddItem(QStringLiteral("Icons"), QStringLiteral("Modo de visualização do tipo Icon"), 4, 5);
    view->AddItem(QStringLiteral("Lista"), QStringLiteral("Modo de visualização do tipo Lista"), 5, 6);
    TExGroup* help = bar->AddGroup(QStringLiteral("AJUDA"), false);
    help->SetImageIndex(6);
    help->AddLine(QStringLiteral("Forum de mensagens, neste menu poderá enviar mensagens aos autores do software."),
                  QApplication::palette().buttonText().color());
    bar->EndUpdate();
    bar->StartAnimation();
    connect(bar, &TExBar::MenuItemClick, this, [this](int id) { Ui::guarded([this, id] { ItemClick(id); }); });
    return bar;
}

void Tmensagens::ItemClick(int id)
{
    switch (id) {
    case 1:
        btaddClick();
        break;
    case 2:
        btmodClick();
        break;
    case 3:
        btdelClick();
        break;
    case 5:
    case 6:
        // Id 5 picks icon view and 6 list view; applyView redraws the list at once.
        config.iconView = id == 5;
        applyView();
        break;
    default:
        break;
    }
}

// A fresh Client on each call, built from the current connection and config.
Client Tmensagens::client()
{
    return Client(local, config);
}

void Tmensagens::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // FormShow runs only on the first show, so hiding and showing again keeps the list and its
    // selection.
    if (!m_shown) {
        m_shown = true;
        Ui::guarded([this] { FormShow(); });
    }
}

void Tmensagens::applyView()
{
    lista->setViewMode(config.iconView ? QListView::IconMode : QListView::ListMode);
    lista->setIconSize(config.iconView ? QSize(32, 32) : QSize(16, 16));
}

void Tmensagens::FormShow()
{
    applyView();
    refill(0);
}

// Reloads from the local store, not the server; each row keeps its codigo in Qt::UserRole for
// selectedCode.
void Tmensagens::refill(int selectCode, int selectRow)
{
    lista->clear();
    const QList<Message> rows = Client::local(local);
    for (const Message& m : rows) {
        auto* item = new QListWidgetItem(stateIcon(style(), m.estado), m.descricao, lista);
        item->setData(Qt::UserRole, m.codigo);
    }
    if (lista->count() == 0)
        return;
    // With a code, that message is selected, or none if it is gone. Otherwise selectRow is used,
    // falling back to row 0: deleting row 4 of five leaves four rows, so 4 is out of range and row
    // 0 is selected.
    if (selectCode > 0) {
        for (int i = 0; i < lista->count(); ++i)
            if (lista->item(i)->data(Qt::UserRole).toInt() == selectCode) {
                lista->setCurrentRow(i);
                return;
            }
        return;
    }
    lista->setCurrentRow(selectRow < lista->count() ? selectRow : 0);
}

int Tmensagens::selectedCode() const
{
    const QListWidgetItem* item = lista->currentItem();
    // 0 means nothing is chosen; a current item that is not selected also gives 0, which
    // btmodClick and btdelClick reject.
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : 0;
}

void Tmensagens::edit(bool adding)
{
    Client c = client();
    // The editor lives on the stack and runs modally, through exec or a runEditor hook that a test
    // may set, so it is gone when edit returns.
    Tfrmmensagem editor(c, this);
    editor.AddingRecord = adding;
    if (!adding) {
        editor.MessageCode = selectedCode();
        if (auto m = Client::localMessage(local, editor.MessageCode))
            editor.fill(*m);
    }
    if (runEditor)
        runEditor(editor);
    else
        editor.exec();
    // Only a successful save reloads the list and selects the saved code; a cancel leaves the list
    // as it was.
    if (editor.RecordSaved)
        refill(editor.MessageCode);
}

void Tmensagens::btaddClick()
{
    edit(true);
}

void Tmensagens::btmodClick()
{
    if (!selectedCode()) {
        Ui::error(QStringLiteral("Por favor seleccione um registo!"));
        return;
    }
    edit(false);
}

void Tmensagens::btdelClick()
{
    const int code = selectedCode();
    if (!code) {
        Ui::error(QStringLiteral("Por favor seleccione um registo!"));
        return;
    }
    if (Ui::show({QStringLiteral("Aviso"), QStringLiteral("Deseja apagar esta mensagem?"), Ui::Icon::Question,
                  Ui::Buttons::OkCancel}) != Ui::Answer::Ok)
        return;
    // The row is kept before the reload so the selection stays at the same position afterwards.
    const int row = lista->currentRow();
    try {
        WaitWindow wait;
        client().remove(code);
    } catch (const Failure& f) {
        Ui::error(SupportFailureText(
            f, QStringLiteral("Não é possivel ligar oa centro de mensagens... Verifique a ligação de internet."),
            QStringLiteral("O centro de mensagens não apagou a mensagem.")));
        return;
    }
    refill(0, row);
}

void Tmensagens::btactClick()
{
    // Disabled while the refresh runs, and enabled again on both the failure and the success path.
    btact->setEnabled(false);
    try {
        WaitWindow wait;
        client().refresh();
    } catch (const Failure& f) {
        btact->setEnabled(true);
        Ui::error(SupportFailureText(
            f,
            QStringLiteral("Não é possivel ligar ao centro de mensagens... Por favor verifique a ligação de internet."),
            QStringLiteral("O centro de mensagens recusou o pedido; as mensagens locais ficaram como estavam.")));
        return;
    }
    btact->setEnabled(true);
    refill(0);
}

bool Tmensagens::eventFilter(QObject* watched, QEvent* e)
{
    // The form sees the list's keys first.
    if (watched == lista && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // These keys are handled by the dialog and consumed, so the list's own handling of them
        // never runs.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Insert || key == Qt::Key_Delete) {
            keyPressEvent(static_cast<QKeyEvent*>(e));
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// Return or Enter modifies, Insert adds and Delete removes; any other key goes to QDialog as
// usual.
void Tmensagens::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Ui::guarded([this] { btmodClick(); });
        return;
    case Qt::Key_Insert:
        Ui::guarded([this] { btaddClick(); });
        return;
    case Qt::Key_Delete:
        Ui::guarded([this] { btdelClick(); });
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}
