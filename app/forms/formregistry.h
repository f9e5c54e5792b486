#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

// The back-office forms that the main window's menu and toolbar open, by class name ("Tfamilias").
// Each forms library registers its own at program start (Install...Forms, called from the program
// entry), so the main window knows none of them; an item whose form is not registered stays disabled.
//
// A factory creates the form, not yet shown; the main window hands a form whose item has a prefill its
// ListingFilter (the form must be a ListingFilterForm) and shows it modally. The form frees itself when closed.
using FormFactory = std::function<QDialog*(QWidget* parent)>;

void registerForm(const QString& className, FormFactory factory);
// The factory registered under className; empty when there is none.
FormFactory formFactory(const QString& className);
