#pragma once

// Registers the main window's own dialogs (company data, about box, ...) with the form registry.
void InstallAppForms();
