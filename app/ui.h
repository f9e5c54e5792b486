#pragma once

#include "app/notice.h"

#include <QString>

#include <functional>

// Message boxes and modal questions go through here, so the logic can report without
// knowing about windows and tests can answer in advance.
namespace Ui {

enum class Icon { None, Information, Warning, Error, Question };
enum class Answer { Ok, Yes, No, Cancel };
enum class Buttons { Ok, YesNo, YesNoCancel, OkCancel };

struct Message
{
    QString title;
    QString text;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    bool cancelIsDefault = false; // Cancel (or No) is the button Enter presses
};

using Handler = std::function<Answer(const Message&)>;

// Installs the handler that shows messages; returns the previous one.
Handler setHandler(Handler h);

Answer show(const Message& m);
// "Aviso" with the error icon.
void error(const QString& text);
// "Aviso" with the warning icon.
void warning(const QString& text);
// "Aviso" with the information icon.
void info(const QString& text);
// What the logic had to tell, in a box of its kind.
void tell(const Notice& notice);
// "Confirmação"; true on Yes.
bool confirm(const QString& text);
// "Confirmação" with OK and Cancel; true on OK.
bool confirmOk(const QString& text);
// "Confirmação" with Yes, No and Cancel.
Answer ask3(const QString& text);

} // namespace Ui

namespace Ui {
// Runs a window's handler: a database or other error is shown in Portuguese and stops there, so no
// exception crosses Qt's event loop and the window stays usable. Returns false when the handler failed.
bool guarded(const std::function<void()>& handler);
} // namespace Ui
