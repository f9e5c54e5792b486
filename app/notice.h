#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

// What the logic has to tell the operator: an error, a warning or a piece of information with its text. The
// logic returns it or hands it to the window driving it; only the windows show it (Ui::tell).
struct Notice
{
    enum class Kind { Error, Warning, Information, Plain };

    Kind kind = Kind::Error;
    QString text;
    QString title = QStringLiteral("Aviso");

    static Notice error(const QString& text) { return {Kind::Error, text}; }
    static Notice warning(const QString& text) { return {Kind::Warning, text}; }
    static Notice information(const QString& text) { return {Kind::Information, text}; }
};

// An error whose text is a whole sentence of ours, in Portuguese, saying what was not done and why (a file not
// written, say): it is told as it stands.
class PlainError : public std::runtime_error
{
public:
    explicit PlainError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Runs `work` as one operation of the user's (DbOperation); the error that ended it (a database error's or a plain
// error's own text, an unexpected one's with a sentence of ours), or nothing when it ran to the end.
std::optional<Notice> failureOf(const std::function<void()>& work);

// Notices with no caller to hand them back to (a device failing inside a timer or deep inside a printout, a
// copy to the invoicing database after its commit): the window layer says where they go; until it does they go
// to the console.
using NoticeSink = std::function<void(const Notice&)>;
// Returns the sink it replaces; an empty one sends notices to the console again.
NoticeSink setNoticeSink(NoticeSink sink);
void tellOperator(const Notice& notice);
