/*
 * Builds the back-office users list and its row editor on the main connection, plus the background
 * picker that the editor opens. The list takes its captions, sorts and columns from listDesc. The
 * editor shows a UserRow, checks its fields and builds a new UserRow, leaving password, answer and
 * background unset unless the user supplied them. The picker writes the chosen background straight
 * to the signed-in user's row and hands the file name back to the editor.
 */
#include "app/forms/utilizadores.h"

#include "app/clock.h"
#include "app/controls/datefield.h"
#include "app/controls/picturefield.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/ui.h"

#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
MasterListDesc listDesc()
{
    MasterListDesc d;
    d.caption = QStringLiteral("Utilizadores");
    d.heading = QStringLiteral("Utilizadores");
    d.explanation = QStringLiteral("Nesta opção poderá parametrizar os utilizadores de BackOffice.");
    d.sql = QStringLiteral("select * from utilizadores");
    d.sorts = {{QStringLiteral("Nome"), QStringLiteral("Ordenar lista por nome"), 4,
                QStringLiteral("select * from utilizadores order by nome")},
               {QStringLiteral("Login"), QStringLiteral("Ordenar lista por login"), 5,
                QStringLiteral("select * from utilizadores order by login")}};
    // The order chosen stays for the rest of the run, as the data module's shared query kept it.
    static QString runSql;
    // Every call hands out a pointer to the same function-local static, so every Tutilizadores
    // shares one value for the run.
    d.runSql = &runSql;
    d.columns = {{QStringLiteral("nome"), QStringLiteral("Nome")},
                 {QStringLiteral("login"), QStringLiteral("Login"), 200}};
    d.addHint = QStringLiteral("Adicionar um novo utilizador");
    d.modifyHint = QStringLiteral("Modificar o utilizador seleccionado");
    d.removeHint = QStringLiteral("Remover o utilizador seleccionado");
    d.help = {QStringLiteral("Utilizadores, neste menu poderá gerir os utilizadores com acesso ao Back Office.")};
    d.removeQuestion = QStringLiteral("Deseja remover este utilizador?");
    return d;
}

// Makes a named, length-limited QLineEdit; upper turns typed text to capitals and secret masks it.
QLineEdit* edit(const char* name, int length, QWidget* parent, bool upper = false, bool secret = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(length);
    if (secret)
        e->setEchoMode(QLineEdit::Password);
    if (upper)
        QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            // setText moves the caret to the end; restoring the saved position keeps typing in the
            // middle where the user was.
            const int at = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(at);
        });
    return e;
}

// Returns a null pixmap for an empty name, a missing file or one that fails to load, which leaves
// the label blank. Otherwise the picture is scaled to fit box with its proportions kept: for
// example, 640x480 in a 160x100 box becomes 133x100.
QPixmap picture(const QString& file, const QSize& box)
{
    QPixmap p;
    if (!file.isEmpty() && QFile::exists(file) && p.load(file))
        return p.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return {};
}
} // namespace

Tutilizadores::Tutilizadores(QWidget* parent) : TMasterList(Db(Tdm::MainConnection), Users::table(), listDesc(), parent)
{
    setObjectName(QStringLiteral("Tutilizadores"));
}

TMasterEditor* Tutilizadores::createEditor()
{
    return new Teditutilizadores(this);
}

Teditutilizadores::Teditutilizadores(QWidget* parent)
    : TMasterRowEditor(Db(Tdm::MainConnection), Users::table(),
                       {QStringLiteral("Propriedades de Utilizador"), QStringLiteral("Propriedades de Utilizador"),
                        QString(), false, false, QStringLiteral("Nome"), QStringLiteral("Dados do Utilizador")},
                       parent)
{
    setObjectName(QStringLiteral("Teditutilizadores"));
    // Logins are typed in capitals, up to 20 characters; row() also trims and uppercases the text
    // before storing it.
    login = edit("login", 20, this, true);
    addField(QStringLiteral("Login"), login, QStringLiteral("login"));
    datacriacao = new TDateField(QStringLiteral("Data Inválida."), this);
    datacriacao->setObjectName(QStringLiteral("datacriacao"));
    datacriacao->setMaxLength(20);
    datacriacao->setMaximumWidth(120);
    addField(QStringLiteral("Data de Criação"), datacriacao);

    addSection(QStringLiteral("Passwords de Acesso"));
    password = edit("password", 20, this, false, true);
    confirmacao = edit("confirmacao", 20, this, false, true);
    addField(QStringLiteral("Password"), password);
    addField(QStringLiteral("Confirmação"), confirmacao);

    addSection(QStringLiteral("Recuperação de Password"));
    pergunta = edit("pergunta", 50, this, true);
    resposta = edit("resposta", 50, this, true);
    addField(QStringLiteral("Pergunta"), pergunta);
    addField(QStringLiteral("Resposta"), resposta);

    addSection(QStringLiteral("Visualização"));
    imagem = new TPictureField(this);
    addField(QStringLiteral("Foto"), imagem);
    auto* back = new QWidget(this);
    auto* row = new QHBoxLayout(back);
    row->setContentsMargins(0, 0, 0, 0);
    fundo = new QLabel(back);
    fundo->setObjectName(QStringLiteral("fundo"));
    fundo->setFixedSize(160, 100);
    fundo->setFrameShape(QFrame::StyledPanel);
    fundo->setAlignment(Qt::AlignCenter);
    Image5 = new QPushButton(QStringLiteral("Mudar..."), back);
    Image5->setObjectName(QStringLiteral("Image5"));
    Image5->setAutoDefault(false);
    row->addWidget(fundo);
    row->addWidget(Image5, 0, Qt::AlignTop);
    row->addStretch();
    addField(QStringLiteral("Fundo"), back);
    connect(Image5, &QPushButton::clicked, this, [this] { Ui::guarded([this] { Image5Click(); }); });
    EZSetup();
}

void Teditutilizadores::showBackground(const QString& file)
{
    // The picture is fitted to the label's fixed 160x100 size; an unreadable file clears the
    // label.
    fundo->setPixmap(picture(file, fundo->size()));
}

void Teditutilizadores::prepareAdd()
{
    datacriacao->setDate(Clock::today());
}

void Teditutilizadores::showRow(const UserRow& row)
{
    login->setText(row.login);
    // A login equal to Users::AdminLogin is shown but cannot be edited; row() still reads it back
    // unchanged.
    login->setEnabled(login->text() != Users::AdminLogin);
    // The stored password is a hash and is never shown: empty fields keep it.
    m_hasPassword = !row.password.value_or(QString()).isEmpty();
    password->setPlaceholderText(m_hasPassword ? QStringLiteral("(inalterada)") : QString());
    pergunta->setText(row.pergunta);
    // The answer is kept as the password is: never shown, an empty field keeps it.
    m_hasAnswer = !row.resposta.value_or(QString()).isEmpty();
    resposta->setPlaceholderText(m_hasAnswer ? QStringLiteral("(inalterada)") : QString());
    datacriacao->setDate(row.datacriacao);
    imagem->setBytes(row.foto);
    // The row's file is kept only for display; row() writes a background only when one was chosen
    // with the picker.
    m_storedBackground = row.fundo.value_or(QString());
    showBackground(m_storedBackground);
}

bool Teditutilizadores::checkFields()
{
    if (login->text().trimmed().isEmpty())
        return refuse(QStringLiteral("Tem de inserir um login para o utilizador."), login);
    // An empty password gets a warning but is not refused. The warning appears when adding, or
    // when modifying a user with no stored password. Leaving it empty on a user that has one keeps
    // that one silently.
    if (password->text().trimmed().isEmpty() && (Adding || !m_hasPassword))
        Ui::error(QStringLiteral("Atenção, não definir uma password pode constituir uma falha de segurança no "
                                 "software."));
    // With a question given, the answer may be left empty only on an existing user that already
    // has one stored, which is then kept.
    if (!pergunta->text().isEmpty() && resposta->text().isEmpty() && (Adding || !m_hasAnswer))
        return refuse(QStringLiteral("Tem de inserir uma resposta para a pergunta."), resposta);
    if (pergunta->text().isEmpty() && !resposta->text().isEmpty())
        return refuse(QStringLiteral("Tem de inserir uma pergunta para a resposta."), pergunta);
    // Both sides are trimmed, so " abc" and "abc" count as equal here.
    if (confirmacao->text().trimmed() != password->text().trimmed())
        return refuse(QStringLiteral("Atenção, a confirmação deve ser igual à password."), confirmacao);
    return datacriacao->validate();
}

UserRow Teditutilizadores::row() const
{
    UserRow r;
    r.codigo = codigo->text().toInt();
    r.nome = descricao->text();
    r.login = login->text().trimmed().toUpper();
    // Set when adding, even from an empty field, or when something other than spaces was typed.
    // Otherwise password stays unset.
    if (Adding || !password->text().trimmed().isEmpty())
        r.password = Users::StoredPassword(password->text());
    r.datacriacao = datacriacao->date();
    r.pergunta = pergunta->text();
    // Set when an answer was typed, when the question is empty (then from the empty field), or
    // when adding. Otherwise resposta stays unset.
    if (!resposta->text().trimmed().isEmpty() || pergunta->text().isEmpty() || Adding)
        r.resposta = Users::StoredAnswer(resposta->text());
    r.foto = imagem->bytes();
    // Only a picker choice made while this editor is open sets fundo. Adding without one sets an
    // empty name, and modifying without one leaves it unset.
    if (!m_chosenBackground.isEmpty())
        r.fundo = m_chosenBackground;
    else if (Adding)
        r.fundo = QString();
    return r;
}

void Teditutilizadores::Image5Click()
{
    // The picker is given this editor's database and writes to the signed-in user's row, which
    // need not be the row being edited.
    Teditutilizadorfundo picker(m_db, this);
    picker.exec();
    // Leaving the picker with Sair changes nothing here.
    if (!picker.RecordSaved)
        return;
    m_chosenBackground = picker.ChosenBackground;
    showBackground(m_chosenBackground);
    // The signed-in user's row already holds it: the list reads again even if this editor is left.
    RecordSaved = true;
}

Teditutilizadorfundo::Teditutilizadorfundo(const Db& db, QWidget* parent) : TcsEZForm(parent), m_db(db)
{
    setObjectName(QStringLiteral("Teditutilizadorfundo"));
    setWindowTitle(QStringLiteral("Mudar fundo do software"));
    auto* top = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Modificar fundo da aplicação"), this);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    top->addWidget(heading);
    auto* grid = new QGridLayout;
    // Eight thumbnails in two rows of four; for example i = 5 lands in row (5-1)/4 = 1, column
    // (5-1)%4 = 0.
    for (int i = 1; i <= 8; ++i) {
        auto* w = new QLabel(this);
        w->setObjectName(QStringLiteral("w%1").arg(i));
        w->setFixedSize(64, 48);
        w->setAlignment(Qt::AlignCenter);
        w->setFrameShape(QFrame::Box);
        w->setLineWidth(3);
        w->setPixmap(picture(Users::BackgroundFile(i), QSize(58, 42)));
        // StrongFocus lets Tab reach each label, and the event filter turns clicks and the space
        // bar on it into a choice.
        w->setFocusPolicy(Qt::StrongFocus);
        w->installEventFilter(this);
        grid->addWidget(w, (i - 1) / 4, (i - 1) % 4);
        thumbnails << w;
    }
    top->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* sair = new QPushButton(QStringLiteral("&Sair"), this);
    alterar = new QPushButton(QStringLiteral("Alterar Fundo"), this);
    alterar->setObjectName(QStringLiteral("alterar"));
    sair->setAutoDefault(false);
    buttons->addWidget(sair);
    buttons->addWidget(alterar);
    top->addLayout(buttons);
    connect(sair, &QPushButton::clicked, this, &QDialog::reject);
    connect(alterar, &QPushButton::clicked, this, [this] { Ui::guarded([this] { LMDButton2Click(); }); });
    // Starts with nothing chosen: every frame is grey and m_chosen stays 0, so Alterar Fundo does
    // nothing until a thumbnail is picked.
    choose(0);
}

bool Teditutilizadorfundo::eventFilter(QObject* watched, QEvent* e)
{
    // indexOf gives -1 for anything that isn't a thumbnail; those events go to the base filter.
    const int i = int(thumbnails.indexOf(qobject_cast<QLabel*>(watched)));
    const bool space = e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space;
    if (i >= 0 && (e->type() == QEvent::MouseButtonRelease || space)) {
        choose(i + 1);
        // The space key press is consumed, while the mouse release returns false so the label
        // still receives it.
        return space;
    }
    return TcsEZForm::eventFilter(watched, e);
}

void Teditutilizadorfundo::choose(int number)
{
    // number is 1-based, so thumbnail i + 1 is framed as chosen; 0 frames none.
    m_chosen = number;
    // The chosen thumbnail's frame shows blue; the others a plain grey one, so an empty slot still shows, and the
    // one the keyboard is on a dashed one.
    for (int i = 0; i < thumbnails.size(); ++i)
        thumbnails[i]->setStyleSheet(i + 1 == number ? QStringLiteral("QLabel { border: 3px solid #1e5fbf; }")
                                                     : QStringLiteral("QLabel { border: 3px solid #c8c8c8; } "
                                                                      "QLabel:focus { border: 3px dashed #1e5fbf; }"));
}

void Teditutilizadorfundo::LMDButton2Click()
{
    // Nothing chosen: there is nothing to store.
    if (m_chosen < 1)
        return;
    ChosenBackground = Users::BackgroundFile(m_chosen);
    // Written at once for the signed-in user, whatever row the calling editor shows; accept() then
    // closes the dialog with RecordSaved set for the caller.
    Users::SetBackground(m_db, run().CurrentUserId, ChosenBackground);
    RecordSaved = true;
    accept();
}
