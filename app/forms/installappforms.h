#pragma once

// Registers the main window's own dialogs (company data, about box, configuration, ...) with the form
// registry.
void InstallAppForms();
