/*
 * Turns an exception thrown by a piece of work into an error notice, checking the program's own
 * error types before any standard exception. Notices with no caller to return them to go to a sink
 * that can be replaced. That sink writes to standard error until the window layer installs its
 * own.
 */
#include "app/notice.h"

#include "app/db.h"
#include "app/money.h"

#include <QTextStream>

PlainError::PlainError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

std::optional<Notice> failureOf(const std::function<void()>& work)
{
    // Lives for the whole call and is destroyed on every path out, whether work returned or one of
    // the catches below ran.
    const DbOperation operation;
    try {
        work();
        return std::nullopt;
    } catch (const DbError& e) {
        return Notice::error(e.message());
    } catch (const MoneyError& e) {
        return Notice::error(e.message());
    } catch (const PlainError& e) {
        return Notice::error(e.message());
    } catch (const std::exception& e) {
        return Notice::error(QStringLiteral("Ocorreu um erro inesperado.\n%1").arg(QString::fromLocal8Bit(e.what())));
    }
}

namespace {

void toConsole(const Notice& n)
{
    QTextStream(stderr) << n.title << ": " << n.text << '\n';
}

NoticeSink& sink()
{
    static NoticeSink s = toConsole;
    return s;
}

} // namespace

NoticeSink setNoticeSink(NoticeSink s)
{
    NoticeSink old = sink();
    // An empty sink is replaced by the console writer, so tellOperator always has something to
    // call.
    sink() = s ? std::move(s) : NoticeSink(toConsole);
    return old;
}

void tellOperator(const Notice& notice)
{
    sink()(notice);
}
