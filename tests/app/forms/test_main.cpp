/*
 * Runs the main window's start and close paths against a shop folder and its database. The modal
 * access and login dialogs are answered through ModalAnswers, and the till's sign-in and sales
 * screens are replaced through startupHooks. Each test builds a fresh ShopFolder, follows the
 * session's life by counting sessoes rows through shop->check, and watches the closed signal. That
 * signal's argument is 0 on a normal end and 1 when start-up fails. A last test, without a
 * database, checks that a background picture shows only when its file decodes.
 */
#include "app/dm.h"
#include "app/forms/acesso.h"
#include "app/forms/backscreen.h"
#include "app/forms/login.h"
#include "app/forms/main.h"
#include "app/forms/startuphooks.h"
#include "app/passwordhash.h"
#include "tests/app/shopfolder.h"
#include "tests/support/scriptedui.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Answers each modal dialog as it comes up, as the user at the screen would.
class ModalAnswers : public QObject
{
public:
    // A modal dialog runs its own event loop inside exec, so a timer ticking every 10 ms still
    // fires while one is open. Each tick looks at the active modal widget and answers it once;
    // m_last keeps the same dialog from being answered on every tick.
    explicit ModalAnswers(std::function<void(QWidget*)> answer) : m_answer(std::move(answer))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (w && w != m_last) {
                m_last = w;
                m_answer(w);
            }
        });
        m_timer.start();
    }

private:
    std::function<void(QWidget*)> m_answer;
    QTimer m_timer;
    QWidget* m_last = nullptr;
};

class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TAVIX_REQUIRE_DB();
        // shop is an optional, so it is created only after the database requirement passes and is
        // reset last in TearDown.
        shop.emplace();
        dm = &m_dm;
        startupHooks() = StartupHooks{};
    }
    void TearDown() override
    {
        startupHooks() = StartupHooks{};
        // The ttping timer is stopped and the global cleared before the shop folder goes away.
        m_dm.ttping()->stop();
        dm = nullptr;
        shop.reset();
    }
    int sessions() const { return shop->check.scalar("SELECT count(*) FROM sessoes").toInt(); }

    std::optional<ShopFolder> shop;
    ScriptedUi ui;

private:
    Tdm m_dm;
};

TEST_F(MainWindow, BackOfficeStartsWithTheSignedInUsersBackgroundAndClosingEndsTheSession)
{
    shop->writePicture("imagens/w2.bmp", Qt::darkRed);
    shop->check.exec(
        "INSERT INTO utilizadores (codigo, nome, login, password, fundo) VALUES (4, 'Rita Sousa', 'RITA', ?, ?)",
        {PasswordHash::make("rita"), shop->path("imagens/w2.bmp")});
    ModalAnswers answers([](QWidget* w) {
        if (auto* a = qobject_cast<Tacesso*>(w)) {
            // btinc is clicked once before startBKO; the WorkDate check below expects one day past
            // today as the result.
            a->btinc->click();
            a->startBKO->click();
        } else if (auto* l = qobject_cast<Tlogin*>(w)) {
            l->palavrapasse->setText("rita");
            l->ok->click();
        }
    });
    Tmain main;
    QSignalSpy closed(&main, &Tmain::closed);
    main.FormShow();

    EXPECT_TRUE(ui.shown().isEmpty()) << ui.texts().join('|').toStdString();
    EXPECT_EQ(main.windowTitle(), "Orvane Tavix (V6.6.0.c) (PostgreSQL)");
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(main.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(main.loginPanel->text(), "RITA");
    EXPECT_FALSE(main.panofundo->picture().isNull());
    // The pixel at (5,5) proves that the user's own fundo picture, written in dark red above, is
    // what fills panofundo.
    EXPECT_EQ(main.panofundo->picture().toImage().pixelColor(5, 5), QColor(Qt::darkRed));
    EXPECT_TRUE(main.ttlancamento()->isActive());
    EXPECT_EQ(run().CurrentUserId, 4);
    EXPECT_EQ(run().WorkDate, QDate::currentDate().addDays(1));
    // One session row exists while the window is open, and it is gone after close.
    EXPECT_EQ(sessions(), 1);
    EXPECT_TRUE(closed.isEmpty());

    main.close();
    EXPECT_FALSE(main.isVisible());
    ASSERT_EQ(closed.size(), 1);
    // 0 marks a normal end; the failed start in a later test emits 1 instead.
    EXPECT_EQ(closed[0][0].toInt(), 0);
    EXPECT_EQ(sessions(), 0);
}

TEST_F(MainWindow, TillRunsItsWindowsOverTheBackdropThenTheProgramEnds)
{
    shop->writePicture("imagens/w7.bmp");
    ModalAnswers answers([](QWidget* w) {
        if (auto* a = qobject_cast<Tacesso*>(w))
            a->startPOS->click();
    });
    QStringList seen;
    auto backdropShowing = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Tbackscreen*>(w) && w->isVisible())
                return true;
        return false;
    };
    startupHooks().operatorSignIn = [&] {
        // The backdrop must already be visible when the sign-in runs, and the session row must
        // exist by the time the sales screen opens.
        seen << QStringLiteral("sign in, backdrop %1").arg(backdropShowing());
        // A nonzero operator id lets the start go on from sign-in to the sales screen.
        op().CurrentOperatorId = 2;
    };
    startupHooks().salesScreen = [&] {
        seen << QStringLiteral("sales screen, backdrop %1, sessions %2").arg(backdropShowing()).arg(sessions());
    };
    Tmain main;
    QSignalSpy closed(&main, &Tmain::closed);
    main.FormShow();

    EXPECT_EQ(seen, (QStringList{"sign in, backdrop 1", "sales screen, backdrop 1, sessions 1"}));
    // Once the till returns, the backdrop is gone and the program ends without the main window
    // ever showing.
    EXPECT_FALSE(backdropShowing());
    EXPECT_FALSE(main.isVisible());
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0][0].toInt(), 0);
    EXPECT_EQ(sessions(), 0);
    EXPECT_TRUE(ui.shown().isEmpty()) << ui.texts().join('|').toStdString();
}

TEST_F(MainWindow, StartThatEndsNeverShowsTheMainWindow)
{
    // The data link names a database that does not exist, so connecting fails during start-up.
    shop->writeDataLink("no_such_database");
    Tmain main;
    QSignalSpy closed(&main, &Tmain::closed);
    main.FormShow();
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts()[0].startsWith(QStringLiteral("Erro na ligação ao servidor de base de dados!\n"
                                                        "O servidor não tem a base de dados \"no_such_database\"")))
        << ui.texts()[0].toStdString();
    EXPECT_FALSE(main.isVisible());
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0][0].toInt(), 1);
}

TEST_F(MainWindow, CloseWaitsASecondAfterTheCustomerWaitingWindowWasOpened)
{
    dm->openMain();
    dm->RegisterSession(0, QString());
    // The spot is marked as created and showing, so close has a customer window to deal with
    // first.
    run().SpotCreated = true;
    run().SpotShowing = true;
    int spotClosed = 0;
    startupHooks().closeSpot = [&] {
        ++spotClosed;
        run().SpotShowing = false;
    };
    Tmain main;
    main.show();
    QSignalSpy closed(&main, &Tmain::closed);
    // The first close only closes the spot; the window stays open and its session row remains.
    main.close();
    EXPECT_EQ(spotClosed, 1);
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_EQ(sessions(), 1);

    QElapsedTimer t;
    t.start();
    // closed then arrives by itself within 3 s and at least 900 ms later, with CloseRetry set and
    // no second call to closeSpot.
    EXPECT_TRUE(closed.wait(3000));
    EXPECT_GE(t.elapsed(), 900);
    EXPECT_TRUE(run().CloseRetry);
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(spotClosed, 1);
    EXPECT_EQ(sessions(), 0);
}

} // namespace

namespace {

TEST(Backgrounds, PictureShowsOnlyWhenItsFileLoads)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("w7.bmp");
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    img.save(good, "BMP");
    // This file begins with BM but holds no bitmap, so loading it fails.
    const QString broken = dir.filePath("estragado.bmp");
    QFile f(broken);
    f.open(QIODevice::WriteOnly);
    f.write("BM not a bitmap");
    f.close();

    struct Case
    {
        QString file;
        bool shows;
    };
    // There are four cases: a real 8x8 image, a file that fails to decode, a missing file and an
    // empty path. Only the first one shows, on both the backdrop and panofundo.
    for (const Case& c :
         {Case{good, true}, Case{broken, false}, Case{dir.filePath("falta.bmp"), false}, Case{QString(), false}}) {
        SCOPED_TRACE(c.file.toStdString());
        settings().BackgroundPicture = c.file;
        Tbackscreen backdrop;
        backdrop.show();
        EXPECT_EQ(backdrop.fill->pixmap().isNull(), !c.shows);
        // The backdrop's window colour stays (0,0,128) whether or not a picture loaded.
        EXPECT_EQ(backdrop.palette().color(QPalette::Window), QColor(0, 0, 128));

        Tmain main;
        main.setBackground(c.file);
        EXPECT_EQ(main.panofundo->picture().isNull(), !c.shows);
    }
    // BackgroundPicture was changed in every case, so settings are reset for the tests that
    // follow.
    settings() = Settings{};
}

} // namespace
