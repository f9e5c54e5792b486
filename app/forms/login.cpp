/*
 * Builds the sign-in dialog: a gradient band across the top, then the login list and the password
 * field with OK and Cancelar beside them. The constructor fills the list from UserLogins and
 * centres the dialog on the primary screen. okClick checks the chosen login and password with
 * CheckUserLogin. Only on success does it record the user in the run globals, keep the login for
 * chosenLogin and accept. Every failure shows an error and leaves the dialog open for another try.
 */
#include "app/forms/login.h"

#include "app/db.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/startup.h"
#include "app/ui.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The top band: white running into light blue.
class Band : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The gradient runs horizontally over the band's current width and is rebuilt on each
        // paint, so it follows any resize.
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, QColor(157, 185, 235));
        p.fillRect(rect(), g);
    }
};

} // namespace

Tlogin::Tlogin(QWidget* parent) : TcsEZForm(parent)
{
    setObjectName(QStringLiteral("login"));
    setWindowTitle(QStringLiteral("Acesso ao Software"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(471, 192);
    // The white window palette together with auto-fill makes everything below the band white.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* band = new Band(this);
    band->setFixedHeight(75);
    auto* picture = new QLabel(band);
    // A standard style icon drawn at 40 by 40 px.
    picture->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(40, 40));
    auto* title = new QLabel(QStringLiteral("Acesso ao Software Orvane Tavix"), band);
    QFont tf = title->font();
    // The title is three points larger than the default font, and bold.
    tf.setPointSize(tf.pointSize() + 3);
    tf.setBold(true);
    title->setFont(tf);
    auto* line = new QLabel(QStringLiteral("Por favor escolha o utilizador e insira a palavra passe."), band);
    auto* texts = new QVBoxLayout;
    texts->addStretch();
    texts->addWidget(title);
    texts->addWidget(line);
    texts->addStretch();
    auto* bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(14, 0, 14, 0);
    bandLayout->addWidget(picture);
    bandLayout->addSpacing(8);
    bandLayout->addLayout(texts, 1);

    utilizador = new QComboBox(this);
    utilizador->setObjectName(QStringLiteral("utilizador"));
    // Not editable, so only logins read from utilizadores can be chosen.
    utilizador->setEditable(false);
    utilizador->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    palavrapasse = new QLineEdit(this);
    palavrapasse->setObjectName(QStringLiteral("palavrapasse"));
    palavrapasse->setEchoMode(QLineEdit::Password);
    ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    // OK is the default button, so Enter in the password field presses it. Cancelar is kept from
    // becoming default.
    ok->setDefault(true);
    cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("cancelar"));
    cancelar->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(24, 6, 24, 6);
    grid->setHorizontalSpacing(10);
    grid->addWidget(new QLabel(QStringLiteral("Utilizador"), this), 0, 0);
    grid->addWidget(utilizador, 0, 1);
    grid->addWidget(ok, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Palavra-Passe"), this), 1, 0);
    grid->addWidget(palavrapasse, 1, 1);
    grid->addWidget(cancelar, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addStretch();
    layout->addLayout(grid);
    layout->addStretch();

    connect(ok, &QPushButton::clicked, this, [this] { Ui::guarded([this] { okClick(); }); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);

    utilizador->addItems(UserLogins(dm->cn));
    // Selects the first login, or none when the list is empty. With no selection, okClick reports
    // that a login is missing.
    utilizador->setCurrentIndex(utilizador->count() > 0 ? 0 : -1);
    // Tab runs password, OK, Cancelar. The user list has click focus only, so it stays out of this
    // chain.
    setTabOrder(palavrapasse, ok);
    setTabOrder(ok, cancelar);
    // The password is usually all that is typed, so it gets focus first.
    palavrapasse->setFocus();
    EZSetup();
    // The password is the last thing typed: Enter signs in rather than moving on to the buttons.
    SetNavigationKeys(NavigationKeys() & ~TNavigationKeys(nkEnter));

    if (const QScreen* s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void Tlogin::okClick()
{
    const QString login = utilizador->currentText();
    // The text is empty only when no login is selected.
    if (login.isEmpty()) {
        Ui::error(QStringLiteral("Tem de inserir um login."));
        return;
    }
    std::optional<UserAccount> user;
    // Only DbError is caught here. Any other exception leaves okClick and reaches the Ui::guarded
    // wrapper on the click.
    try {
        user = CheckUserLogin(dm->cn, login, palavrapasse->text());
    } catch (const DbError& e) {
        Ui::error(e.message()); // the dialog stays open for another try
        return;
    }
    // No account means the password did not match. The typed text is kept and focus returns to it.
    if (!user) {
        Ui::error(QStringLiteral("Password Incorrecta!"));
        palavrapasse->setFocus();
        return;
    }
    // The globals are set before accept, so a caller reading them after exec sees the signed-in
    // user.
    run().CurrentUserName = user->nome;
    run().CurrentUserId = user->codigo;
    run().LoginOk = true;
    m_chosen = login;
    accept();
}
