/*
 * Routes every message box through one process-wide handler that can be swapped. The helpers build
 * a Message with a fixed title, icon and buttons and pass it to show, which calls the current
 * handler. Until setHandler installs another, the console handler writes to standard error and
 * answers without a user.
 */
#include "app/ui.h"

#include <QTextStream>

#include <cstdio>

namespace {
Ui::Answer consoleHandler(const Ui::Message& m)
{
    // No window system attached: report on the console and take the safe answer.
    QTextStream(stderr) << m.title << ": " << m.text << '\n';
    // An Ok-only message is answered Ok; any other gets No, so confirm and confirmOk return false
    // and ask3 gives No.
    return m.buttons == Ui::Buttons::Ok ? Ui::Answer::Ok : Ui::Answer::No;
}

Ui::Handler& handler()
{
    // A function-local static, set up on first use and shared by every call.
    static Ui::Handler h = consoleHandler;
    return h;
}
} // namespace

Ui::Handler Ui::setHandler(Handler h)
{
    Handler old = handler();
    // An empty handler brings back the console handler; the previous handler is returned so a
    // caller can restore it.
    handler() = h ? std::move(h) : Handler(consoleHandler);
    return old;
}

Ui::Answer Ui::show(const Message& m)
{
    return handler()(m);
}

void Ui::error(const QString& text)
{
    show({QStringLiteral("Aviso"), text, Icon::Error, Buttons::Ok});
}
void Ui::warning(const QString& text)
{
    show({QStringLiteral("Aviso"), text, Icon::Warning, Buttons::Ok});
}
void Ui::info(const QString& text)
{
    show({QStringLiteral("Aviso"), text, Icon::Information, Buttons::Ok});
}

void Ui::tell(const Notice& notice)
{
    static constexpr Icon icons[] = {Icon::Error, Icon::Warning, Icon::Information, Icon::None};
    // The icon is picked by the integer value of notice.kind, in the order of this table.
    show({notice.title, notice.text, icons[int(notice.kind)], Buttons::Ok});
}

bool Ui::confirm(const QString& text)
{
    return show({QStringLiteral("Confirmação"), text, Icon::Question, Buttons::YesNo}) == Answer::Yes;
}

bool Ui::confirmOk(const QString& text)
{
    return show({QStringLiteral("Confirmação"), text, Icon::Question, Buttons::OkCancel}) == Answer::Ok;
}

Ui::Answer Ui::ask3(const QString& text)
{
    return show({QStringLiteral("Confirmação"), text, Icon::Question, Buttons::YesNoCancel});
}

bool Ui::guarded(const std::function<void()>& handler)
{
    // The notice is shown only when failureOf reports one; true means none did.
    const std::optional<Notice> failure = failureOf(handler);
    if (failure)
        tell(*failure);
    return !failure;
}
