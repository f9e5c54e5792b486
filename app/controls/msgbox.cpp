/*
 * Maps the program's Ui::Message onto a modal QMessageBox over the active window and turns the
 * button pressed into a Ui::Answer. installMessageBoxes makes it the handler of Ui and also sends
 * notices raised by the logic on to Ui::tell.
 */
#include "app/controls/msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

Ui::Answer showMessageBox(const Ui::Message& m)
{
    QMessageBox box(QApplication::activeWindow());
    // An empty title falls back to the application's name.
    box.setWindowTitle(m.title.isEmpty() ? QApplication::applicationName() : m.title);
    box.setText(m.text);
    switch (m.icon) {
    case Ui::Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Ui::Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Ui::Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Ui::Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Ui::Icon::None:
        break;
    }
    switch (m.buttons) {
    case Ui::Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Ui::Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Ui::Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Ui::Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // Only the buttons the chosen set created exist, so each rename is skipped when its button is
    // absent. Ok keeps Qt's text.
    if (auto* b = box.button(QMessageBox::Yes))
        b->setText(QStringLiteral("Sim"));
    if (auto* b = box.button(QMessageBox::No))
        b->setText(QStringLiteral("Não"));
    if (auto* b = box.button(QMessageBox::Cancel))
        b->setText(QStringLiteral("Cancelar"));
    // Cancel is preferred as the default and No is the fallback. With Ok or OkCancel, only Cancel
    // can take the default.
    if (m.cancelIsDefault) {
        if (auto* b = box.button(QMessageBox::Cancel))
            box.setDefaultButton(qobject_cast<QPushButton*>(b));
        else if (auto* b = box.button(QMessageBox::No))
            box.setDefaultButton(qobject_cast<QPushButton*>(b));
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Ui::Answer::Yes;
    case QMessageBox::No:
        return Ui::Answer::No;
    case QMessageBox::Cancel:
        return Ui::Answer::Cancel;
    // Every other result, Ok included, is answered as Ok.
    default:
        return Ui::Answer::Ok;
    }
}

void installMessageBoxes()
{
    Ui::setHandler(showMessageBox);
    setNoticeSink([](const Notice& n) { Ui::tell(n); });
}
