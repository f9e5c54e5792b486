/*
 * Builds the installer wizard, a side panel beside a stack of eight pages, and drives it:
 * btnextClick checks each page's fields before moving on and btpreviousClick steps back. The
 * server page reads ServerControl's service state each time it becomes current. Installing and
 * starting the server run as chained callbacks, and after a setup started here the administrator
 * password is set, with a generated one stored in the password file first. The confirmation page
 * leads to runDatabaseStep, which blocks while DatabaseStep works and ends on the success or error
 * page. FormShow loads Config.ini once, and InstallFinished decides whether closing asks first.
 */
#include "installer/forms/mainform.h"

#include "app/inifile.h"
#include "app/ui.h"
#include "installer/databasestep.h"
#include "installer/errorreport.h"
#include "installer/passwordfile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Shared opening of the server-login and database pages' texts.
const QString ServerLoginIntro =
    QStringLiteral("Se instalou o servidor com esta ferramenta não deverá alterar os campos abaixo, simplesmente prima "
                   "\"Continuar\".");

QLabel* text(const QString& s, QWidget* parent, bool bold = false)
{
    auto* l = new QLabel(s, parent);
    l->setWordWrap(true);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.25);
        l->setFont(f);
    }
    return l;
}

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false); // Enter moves between the fields; it presses no button
    return b;
}

QLineEdit* edit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// Each call appends one page to the stack, so the order of calls in buildPages fixes the indices
// that btnextClick, btpreviousClick and the currentChanged handler switch on.
QWidget* page(QStackedWidget* stack, const char* name)
{
    auto* p = new QWidget(stack);
    p->setObjectName(QLatin1String(name));
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(16, 16, 16, 8);
    v->setSpacing(10);
    stack->addWidget(p);
    return p;
}

// Valid only for widgets made by page(): the static_cast takes their layout to be the QVBoxLayout
// installed there.
QVBoxLayout* box(QWidget* p)
{
    return static_cast<QVBoxLayout*>(p->layout());
}

// The side panel's picture: a database drum.
QPixmap databasePicture(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // ry is half the height of each ellipse; for 64 by 80 it is 10, and the remaining 60 pixels
    // set three bands 20 pixels apart.
    const int ry = h / 8;
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, QColor(0xd9, 0xe6, 0xf2));
    g.setColorAt(0.5, Qt::white);
    g.setColorAt(1, QColor(0xa6, 0xc1, 0xdd));
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x79), 1.5));
    p.setBrush(g);
    // Bands are drawn bottom first, so each upper band paints over the lid of the one below and
    // only the top lid stays whole; with h 80, band 2 covers y 40 to 80 and band 0 covers y 0 to
    // 40.
    for (int band = 2; band >= 0; --band) {
        const int top = band * (h - 2 * ry) / 3;
        const int bottom = (band + 1) * (h - 2 * ry) / 3 + ry;
        QPainterPath body;
        body.moveTo(1, top + ry);
        body.lineTo(1, bottom);
        // Lower half of the band's bottom ellipse, swept from the left edge round to the right.
        body.arcTo(QRectF(1, bottom - ry, w - 2, 2 * ry), 180, 180);
        body.lineTo(w - 1, top + ry);
        // Back over the upper half of the lid to the start; the whole lid ellipse is drawn next so
        // its front rim shows too.
        body.arcTo(QRectF(1, top, w - 2, 2 * ry), 0, -180);
        p.drawPath(body);
        p.drawEllipse(QRectF(1, top, w - 2, 2 * ry));
    }
    return pm;
}
} // namespace

// With no server control handed in, the form makes its own; either way setParent makes the form
// its owner, so it is deleted with the form.
Tmainform::Tmainform(ServerControl* server, QWidget* parent)
    : TcsEZForm(parent), m_server(server ? server : new ServerControl(this))
{
    setObjectName(QStringLiteral("mainform"));
    m_server->setParent(this);
    buildPages();
    // All six entry fields are trimmed when they lose focus, in eventFilter.
    for (QLineEdit* e : {servidor, administrador, adminpassword, databasename, utilizador, password})
        e->installEventFilter(this);
    // textEdited fires only for the user's own typing, so the setText below does not call this
    // again; typing "lo" shows "LO".
    connect(servidor, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Host names ignore case; a socket folder does not.
        if (t.startsWith(u'/') || t == t.toUpper())
            return;
        // setText moves the cursor to the end; putting it back keeps typing in the middle of the
        // name in place.
        const int pos = servidor->cursorPosition();
        servidor->setText(t.toUpper());
        servidor->setCursorPosition(pos);
    });
    // Runs on each arrival at the server page, whether by Continuar or by Recuar from the login
    // page, so its buttons follow the current service state.
    connect(pcontrol, &QStackedWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            p2Show();
    });
    connect(btnext, &QPushButton::clicked, this, &Tmainform::btnextClick);
    connect(btprevious, &QPushButton::clicked, this, &Tmainform::btpreviousClick);
    // Sair goes through close(), so closeEvent's question applies to it.
    connect(btsair, &QPushButton::clicked, this, &QWidget::close);
    connect(btinstall, &QPushButton::clicked, this, &Tmainform::btinstallClick);
    connect(btinit, &QPushButton::clicked, this, &Tmainform::btinitClick);
    connect(btprint, &QPushButton::clicked, this, &Tmainform::btprintClick);
    EZSetup();
}

// Creates every widget pointer the other methods use; the constructor connects signals only after
// this, since those pointers are unset until here.
void Tmainform::buildPages()
{
    resize(660, 430);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* side = new QFrame(this);
    side->setObjectName(QStringLiteral("painel"));
    side->setFixedWidth(170);
    side->setStyleSheet(QStringLiteral("#painel { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                       "stop:0 #1f4e79, stop:1 #5b9bd5); } #painel QLabel { color: white; }"));
    auto* sv = new QVBoxLayout(side);
    sv->setContentsMargins(12, 20, 12, 20);
    auto* pic1 = new QLabel(side);
    pic1->setPixmap(databasePicture(64, 80));
    pic1->setAlignment(Qt::AlignHCenter);
    sv->addWidget(pic1);
    sv->addSpacing(12);
    auto* title = text(QStringLiteral("Utilitário de Instalação"), side, true);
    title->setAlignment(Qt::AlignHCenter);
    sv->addWidget(title);
    auto* version = new QLabel(QStringLiteral("Versão 2.1"), side);
    version->setAlignment(Qt::AlignHCenter);
    sv->addWidget(version);
    sv->addStretch();
    auto* pic2 = new QLabel(side);
    pic2->setPixmap(style()
                        ->standardIcon(QStyle::SP_ComputerIcon)
                        .pixmap(48, 48)
                        .scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pic2->setAlignment(Qt::AlignHCenter);
    sv->addWidget(pic2);
    outer->addWidget(side);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 12, 12);
    // Stretch 1 gives the pages all the width the fixed 170-pixel side panel leaves.
    outer->addLayout(right, 1);
    pcontrol = new QStackedWidget(this);
    pcontrol->setObjectName(QStringLiteral("pcontrol"));
    right->addWidget(pcontrol, 1);

    // 0: welcome
    QWidget* p = page(pcontrol, "p1");
    box(p)->addWidget(text(QStringLiteral("Bem vindo à instalação da aplicação"), p, true));
    appname = text(QString(), p, true);
    appname->setObjectName(QStringLiteral("appname"));
    box(p)->addWidget(appname);
    box(p)->addWidget(text(QStringLiteral("Será necessário instalar o servidor e criar a base de dados que irá "
                                          "suportar o funcionamento da aplicação."),
                           p));
    box(p)->addWidget(text(QStringLiteral("Só um utilizador com direitos de administração poderá executar este "
                                          "programa. Se não os possuir ou não tiver a certeza deverá contactar o seu "
                                          "administrador de sistema."),
                           p));
    box(p)->addWidget(text(QStringLiteral("Se reunir as condições necessárias carregue em \"Continuar\" para "
                                          "prosseguir, caso contrário carregue em \"Sair\" para terminar."),
                           p));
    box(p)->addStretch();

    // 1: server
    p = page(pcontrol, "p2");
    box(p)->addWidget(text(QStringLiteral("É necessário existir um servidor SQL onde instalar a aplicação. Se não "
                                          "existir nenhum deverá instalar o servidor fornecido."),
                           p));
    srvlabel = text(QStringLiteral("Se já existe um servidor SQL instalado carregue apenas em \"Continuar\"."), p);
    srvlabel->setObjectName(QStringLiteral("srvlabel"));
    box(p)->addWidget(srvlabel);
    auto* srvButtons = new QHBoxLayout;
    btinstall = button(QStringLiteral("Instalar servidor SQL"), "btinstall", p);
    btinit = button(QStringLiteral("Iniciar servidor SQL"), "btinit", p);
    // Both stay off until p2Show has read the service state.
    btinstall->setEnabled(false);
    btinit->setEnabled(false);
    srvButtons->addWidget(btinstall);
    srvButtons->addWidget(btinit);
    srvButtons->addStretch();
    box(p)->addLayout(srvButtons);
    box(p)->addStretch();

    // 2: server login
    p = page(pcontrol, "p3");
    box(p)->addWidget(text(ServerLoginIntro + QStringLiteral("\n\nPor favor introduza o nome do servidor SQL onde a "
                                                             "base de dados irá ser instalada. É necessário introduzir "
                                                             "também o nome e password de um utilizador com direitos "
                                                             "de administração nesse servidor."),
                           p));
    auto* f3 = new QFormLayout;
    servidor = edit("servidor", p);
    // These defaults stay, since FormShow fills only the other fields from the configuration.
    servidor->setText(QStringLiteral("LOCALHOST"));
    administrador = edit("administrador", p);
    administrador->setText(QStringLiteral("sa"));
    adminpassword = edit("adminpassword", p);
    adminpassword->setEchoMode(QLineEdit::Password);
    f3->addRow(QStringLiteral("Servidor"), servidor);
    f3->addRow(QStringLiteral("Administrador"), administrador);
    f3->addRow(QStringLiteral("Password"), adminpassword);
    box(p)->addLayout(f3);
    box(p)->addStretch();

    // 3: database and user
    p = page(pcontrol, "p4");
    box(p)->addWidget(text(ServerLoginIntro + QStringLiteral("\n\nEm seguida será necessário indicar qual o nome da "
                                                             "base de dados que irá suportar a aplicação, assim como o "
                                                             "tipo de ligação ao servidor."),
                           p));
    auto* f4 = new QFormLayout;
    databasename = edit("databasename", p);
    utilizador = edit("utilizador", p);
    password = edit("password", p);
    password->setEchoMode(QLineEdit::Password);
    f4->addRow(QStringLiteral("Base de Dados"), databasename);
    f4->addRow(QStringLiteral("Utilizador"), utilizador);
    f4->addRow(QStringLiteral("Password"), password);
    box(p)->addLayout(f4);
    box(p)->addWidget(text(QStringLiteral("Se pretender que a validação do utilizador seja feita pelo dominio deverá "
                                          "introduzir o mesmo no formato DOMINIO\\Utilizador."),
                           p));
    box(p)->addStretch();

    // 4: confirmation
    p = page(pcontrol, "p5");
    box(p)->addWidget(text(QStringLiteral("Por favor verifique os dados que introduziu. Se estiver tudo correcto "
                                          "carregue em 'Continuar'. O próximo passo irá tentar criar a base de dados "
                                          "com a informação que foi introduzida nas páginas anteriores."),
                           p));
    auto* f5 = new QFormLayout;
    ck_servidor = edit("ck_servidor", p);
    ck_databasename = edit("ck_databasename", p);
    ck_administrador = edit("ck_administrador", p);
    ck_utilizador = edit("ck_utilizador", p);
    // Filled by btnextClick from the fields of pages 2 and 3; read-only and out of the focus
    // chain, so they only show what will be used.
    for (QLineEdit* e : {ck_servidor, ck_databasename, ck_administrador, ck_utilizador}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    f5->addRow(QStringLiteral("Servidor"), ck_servidor);
    f5->addRow(QStringLiteral("Base de dados"), ck_databasename);
    f5->addRow(QStringLiteral("Utilizador (admin)"), ck_administrador);
    f5->addRow(QStringLiteral("Utilizador (user)"), ck_utilizador);
    box(p)->addLayout(f5);
    box(p)->addStretch();

    // 5: progress
    p = page(pcontrol, "p6");
    box(p)->addWidget(text(QStringLiteral("Por favor aguarde..."), p, true));
    box(p)->addWidget(text(QStringLiteral("Criação da base de dados em curso..."), p));
    box(p)->addWidget(text(QStringLiteral("Por favor aguarde..."), p));
    pb = new QProgressBar(p);
    pb->setObjectName(QStringLiteral("pb"));
    // Its range comes from DatabaseStep's progress callback on each report.
    pb->setTextVisible(false);
    box(p)->addWidget(pb);
    box(p)->addStretch();

    // 6: success
    p = page(pcontrol, "p7");
    box(p)->addWidget(text(QStringLiteral("Base de dados criada com sucesso."), p, true));
    box(p)->addWidget(text(QStringLiteral("A aplicação necessita de ser configurada  internamente. Será necessário "
                                          "definir o caminho dos ficheiros de importação e exportação, assim como a "
                                          "restante parametrização do sistema."),
                           p));
    box(p)->addWidget(text(QStringLiteral("Após carregar em \"Sair\" deve executar a aplicação e escolher a opção "
                                          "\"Configuração\"."),
                           p));
    box(p)->addWidget(text(QStringLiteral("Obrigado."), p));
    box(p)->addStretch();

    // 7: errors
    p = page(pcontrol, "p8");
    box(p)->addWidget(text(QStringLiteral("Lista de erros"), p, true));
    erros = new QListWidget(p);
    erros->setObjectName(QStringLiteral("erros"));
    // Stretch factor 1 lets the list take the page's spare height.
    box(p)->addWidget(erros, 1);
    auto* printRow = new QHBoxLayout;
    printRow->addStretch();
    btprint = button(QStringLiteral("Imprimir"), "btprint", p);
    printRow->addWidget(btprint);
    box(p)->addLayout(printRow);

    // The navigation row belongs to the form rather than to a page, so it stays under the stack on
    // every page.
    auto* nav = new QHBoxLayout;
    nav->setContentsMargins(16, 0, 0, 0);
    btprevious = button(QStringLiteral("<< Recuar"), "btprevious", this);
    // Off on the welcome page, the first one.
    btprevious->setEnabled(false);
    btnext = button(QStringLiteral("Continuar >>"), "btnext", this);
    btsair = button(QStringLiteral("Sair"), "btsair", this);
    nav->addStretch();
    nav->addWidget(btprevious);
    nav->addWidget(btnext);
    nav->addSpacing(16);
    nav->addWidget(btsair);
    right->addLayout(nav);
}

// Trims each watched line edit on focus loss, then still lets TcsEZForm handle the event.
bool Tmainform::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusOut) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            const QString trimmed = DatabaseInputs::trimmed(edit->text());
            // Only a changed text is set back, since setText also clears the field's undo history
            // and moves its cursor.
            if (trimmed != edit->text())
                edit->setText(trimmed);
        }
    }
    return TcsEZForm::eventFilter(watched, e);
}

// m_shown keeps FormShow to the first show, so a later hide and show does not reload the
// configuration over typed values.
void Tmainform::showEvent(QShowEvent* e)
{
    TcsEZForm::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tmainform::FormShow()
{
    // Config.ini is found with FindFileIgnoringCase; the loaded values fill the title, the welcome
    // page's application name, the database page's fields and adminpassword.
    m_config = InstallerConfig::load(FindFileIgnoringCase(QStringLiteral("Config.ini")));
    setWindowTitle(m_config.Caption);
    appname->setText(m_config.AppName);
    databasename->setText(m_config.DataBaseName);
    utilizador->setText(m_config.User);
    adminpassword->setText(m_config.AdminPassword);
    password->setText(m_config.Password);
    UdlFileName = m_config.UdlFileName;
    // Until runDatabaseStep succeeds, closing must be confirmed.
    InstallFinished = false;
    btnext->setFocus();
}

// Sets the server page's label and its two buttons from the service state; Continuar is left as it
// is, so the user can move on to the login page whatever the state.
void Tmainform::p2Show()
{
    switch (m_server->GetServiceState()) {
    case ServerState::None:
        srvlabel->setText(
            QStringLiteral("Não existe um servidor SQL neste computador, carregue em \"Instalar Servidor\""));
        btinstall->setEnabled(true);
        btinit->setEnabled(false);
        break;
    case ServerState::Stopped:
        srvlabel->setText(QStringLiteral("Existe um servidor SQL mas está parado, carregue em \"Iniciar Servidor\""));
        btinstall->setEnabled(false);
        btinit->setEnabled(true);
        break;
    case ServerState::Running:
        srvlabel->setText(QStringLiteral("Já existe um servidor SQL, carregue em \"Continuar\""));
        btinstall->setEnabled(false);
        btinit->setEnabled(false);
        break;
    // Paused keeps the previous label text; both buttons go off and an error box is shown.
    case ServerState::Paused:
        btinstall->setEnabled(false);
        btinit->setEnabled(false);
        Ui::error(QStringLiteral("O servidor está em modo pausa e não poderá ser utilizado\n"
                                 "Por favor consulte o seu administrador de sistema!"));
        break;
    default: // on its way to another state: the page stays as it was
        break;
    }
}

void Tmainform::btinstallClick()
{
    // Recuar, Continuar and Instalar stay off from here; only btinitClick's success turns
    // Continuar back on.
    btprevious->setEnabled(false);
    btnext->setEnabled(false);
    btinstall->setEnabled(false);
    m_server->RunSetup(m_config.SetupCommand);
    // Tells btinitClick that this run installed the server, so the administrator password has to
    // be set once it starts.
    m_setupStarted = true;
    // The window stays live meanwhile; only "Iniciar servidor SQL" and "Sair" lead on afterwards.
    QTimer::singleShot(SetupWaitMs, this, [this] {
        btinit->setEnabled(true);
        srvlabel->setText(QStringLiteral("Quando terminar a instalação carregue em \"Iniciar Servidor\""));
    });
}

// Calls must come in pairs: true saves the three navigation states, disables them and pushes the
// wait cursor; false pops the cursor and restores them. A second true before false would save the
// disabled states instead.
void Tmainform::setWaiting(bool waiting)
{
    if (waiting) {
        m_saved = {btprevious->isEnabled(), btnext->isEnabled(), btinit->isEnabled()};
        btprevious->setEnabled(false);
        btnext->setEnabled(false);
        btinit->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
        btprevious->setEnabled(m_saved.previous);
        btnext->setEnabled(m_saved.next);
        btinit->setEnabled(m_saved.init);
    }
}

void Tmainform::btinitClick()
{
    // Once StartServiceAndWait answers, each path below ends in report(), which calls
    // setWaiting(false) exactly once.
    setWaiting(true);
    // A setup still at work is let finish before the server is started.
    m_server->WaitForSetup([this] {
        m_server->StartServiceAndWait([this](bool started) {
            auto report = [this, started] {
                setWaiting(false);
                if (!started) {
                    Ui::error(QStringLiteral("Erro ao iniciar o servidor SQL\nPor favor consulte o seu administrador "
                                             "de sistema!"));
                    return;
                }
                Ui::info(QStringLiteral("Servidor iniciado com sucesso!\nA base de dados poderá ser instalada neste "
                                        "computador!"));
                // Success overrides what setWaiting restored: Iniciar goes off and Continuar on.
                btinit->setEnabled(false);
                btnext->setEnabled(true);
            };
            // A server not installed by this run, or one that failed to start, needs no
            // administrator password here.
            if (!started || !m_setupStarted) {
                report();
                return;
            }
            // A server this wizard installed gets the administrator login the login page proposes, with the
            // password configured or typed there; without one, a random password that the page then proposes
            // and libpq's password file keeps before the login has it.
            QString setupPassword = m_config.SetupPassword;
            if (setupPassword.isEmpty())
                setupPassword = adminpassword->text();
            if (setupPassword.isEmpty()) {
                setupPassword = PasswordFile::generate();
                QString why;
                // The generated password is kept in the password file before SetAdministrator uses
                // it; if storing fails, nothing is set on the server.
                if (!storeAdministratorPassword(setupPassword, &why)) {
                    Ui::error(
                        QStringLiteral("Não foi possível guardar a password do administrador do servidor SQL.\n") +
                        why);
                    report();
                    return;
                }
                // The login page then proposes the generated password.
                adminpassword->setText(setupPassword);
            }
            m_server->SetAdministrator(administrador->text(), setupPassword,
                                       [this, report](bool ok, const QString& why) {
                                           // Only success clears m_setupStarted, so after a
                                           // failure the next click on Iniciar tries setting the
                                           // password again.
                                           if (ok)
                                               m_setupStarted = false;
                                           else
                                               Ui::error(QStringLiteral("Não foi possível definir a password do "
                                                                        "administrador do servidor SQL.\n") +
                                                         why);
                                           report();
                                       });
        });
    });
}

// Stops at the first server whose entry fails, leaving any entry already written; servidor
// "LOCALHOST" yields both "LOCALHOST" and "localhost", since contains compares with case.
bool Tmainform::storeAdministratorPassword(const QString& password, QString* error) const
{
    // Under the server's name on the login page and under "localhost", which the server's own tools use.
    QStringList servers = {servidor->text()};
    if (!servers.contains(QStringLiteral("localhost")))
        servers << QStringLiteral("localhost");
    for (const QString& server : servers)
        if (!DatabaseStep::StorePassword(server, QStringLiteral("*"), administrador->text(), password, error))
            return false;
    return true;
}

// Each case is a page index; pages 2 and 3 stay put, show an error and focus the first empty
// required field until all are filled.
void Tmainform::btnextClick()
{
    switch (pcontrol->currentIndex()) {
    case 0:
        pcontrol->setCurrentIndex(1);
        btprevious->setEnabled(true);
        break;
    // No server check here: the user may leave the server page in any state.
    case 1:
        pcontrol->setCurrentIndex(2);
        servidor->setFocus();
        break;
    case 2:
        if (servidor->text().isEmpty()) {
            Ui::error(QStringLiteral("Falta identificar o servidor SQL!"));
            servidor->setFocus();
        } else if (administrador->text().isEmpty()) {
            Ui::error(QStringLiteral("Falta identificar o Administrador do sistema!"));
            administrador->setFocus();
        } else {
            pcontrol->setCurrentIndex(3);
            databasename->setFocus();
        }
        break;
    case 3:
        if (databasename->text().isEmpty()) {
            Ui::error(QStringLiteral("Falta definir o nome da base de dados!"));
            databasename->setFocus();
        } else if (utilizador->text().isEmpty()) {
            Ui::error(QStringLiteral("Falta definir o nome do utilizador da base de dados!"));
            utilizador->setFocus();
        } else if (password->text().isEmpty() &&
                   !Ui::confirm(QStringLiteral("Não foi introduzida password para o Utilizador!\nEmbora isso seja "
                                               "possível, constitui uma falha na segurança da base de dados.\n"
                                               "Deseja continuar?"))) {
            // Answering no to the empty-password question stays on the page at that field; yes
            // falls through to the next branch.
            password->setFocus();
        } else {
            // The confirmation fields are copied on every arrival, so a value changed after going
            // back shows up.
            pcontrol->setCurrentIndex(4);
            ck_servidor->setText(servidor->text());
            ck_administrador->setText(administrador->text());
            ck_databasename->setText(databasename->text());
            ck_utilizador->setText(utilizador->text());
        }
        break;
    case 4:
        pcontrol->setCurrentIndex(5);
        // repaint paints the progress page at once, since runDatabaseStep blocks the event loop
        // until the database step ends.
        pcontrol->repaint();
        pb->setValue(0);
        runDatabaseStep();
        break;
    // Pages 5 to 7: Continuar does nothing there.
    default:
        break;
    }
}

// From page 0 nothing happens; stepping back onto page 1 runs p2Show again through currentChanged.
void Tmainform::btpreviousClick()
{
    const int index = pcontrol->currentIndex() - 1;
    if (index < 0)
        return;
    pcontrol->setCurrentIndex(index);
    if (index == 0)
        btprevious->setEnabled(false);
    else if (index == 2)
        servidor->setFocus();
    else if (index == 3)
        databasename->setFocus();
}

// Runs synchronously with the values typed on pages 2 and 3; the script is DBScript.inf, found
// with FindFileIgnoringCase.
void Tmainform::runDatabaseStep()
{
    DatabaseStep step({servidor->text(), administrador->text(), adminpassword->text(), databasename->text(),
                       utilizador->text(), password->text()});
    step.scriptPath = FindFileIgnoringCase(QStringLiteral("DBScript.inf"));
    // ExcludeUserInputEvents keeps clicks and typing from being handled during the run while the
    // bar still repaints.
    step.progress = [this](int position, int maximum) {
        pb->setMaximum(maximum);
        pb->setValue(position);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); // let the bar show it
    };
    // Cleared first, so a retry lists only its own errors.
    erros->clear();
    const bool done = step.CreateDatabase();
    // A refusal, when DatabaseStep reports one, is shown before the errors are listed.
    if (step.refusal())
        Ui::tell(*step.refusal());
    erros->addItems(step.errors());
    // On failure the errors stay in the list and the wizard goes back to the database page for
    // another try.
    if (!done) {
        pcontrol->setCurrentIndex(3);
        return;
    }
    QString why;
    if (!step.WriteDataLink(UdlFileName, &why)) {
        // Without a data-link file the program opens, there is no success to announce.
        Ui::error(why);
        pcontrol->setCurrentIndex(3);
        return;
    }
    // Success with collected errors lands on the errors page, where they can be printed; without
    // errors, on the success page.
    pcontrol->setCurrentIndex(erros->count() > 0 ? 7 : 6);
    btprevious->setEnabled(false);
    btnext->setEnabled(false);
    // From here closing needs no confirmation, and both navigation buttons stay off, leaving only
    // Sair.
    InstallFinished = true;
}

// Copies the list's rows in order, one per report line.
void Tmainform::btprintClick()
{
    QStringList lines;
    for (int i = 0; i < erros->count(); ++i)
        lines << erros->item(i)->text();
    Terrorreport::showPreview(lines);
}

// Yes accepts the close; any other answer keeps the wizard open.
void Tmainform::closeEvent(QCloseEvent* e)
{
    // InstallFinished skips the question, so a finished install closes at once.
    if (InstallFinished || Ui::show({QStringLiteral("Aviso"),
                                     QStringLiteral("Se terminar a instalação neste momento a aplicação pode não ficar "
                                                    "a funcionar!\nDeseja terminar mesmo assim?"),
                                     Ui::Icon::Question, Ui::Buttons::YesNo}) == Ui::Answer::Yes)
        e->accept();
    else
        e->ignore();
}

void Tmainform::reject()
{
    close(); // Esc leaves through the same question as "Sair"
}
